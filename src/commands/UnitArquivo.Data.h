#pragma once

#include <set>
#include <string>

#include "common/DateTime.h"
#include "session/UnitPadrao.Data.h"

// How a file is fetched: the central computer's share, HTTP, or the user's browser; a set
// of them may be passed to the download command.
enum TDownloadModo : int { DowModTodos = 0, DowModRede = 1, DowModHTTP = 2, DowModNavegador = 3 };
using TDownloadModos = std::set<TDownloadModo>;

// The file-task commands "DataArquivo" that keep the product family's executables current
// on this computer: ask the maker's web API for a newer version, fetch it, install it,
// record installed versions, and delete this program's old daily logs. Made by the task
// module for one row and destroyed after it.
//
// Every command logs its entry, arguments, steps and exit, and answers false after the
// line of the check that stopped it. Errors of the platform (file system, archive, web
// command) are not caught here: they reach the task module, which logs them.
//
// Names taken from rows and answers are reduced to one of the six managed names
// (ArquivosGerenciados) or refused.
class TDataArquivo : public TDataPadrao {
 public:
  // owner may be null; session null means the global DataSession. Both are borrowed.
  TDataArquivo(const TDataModule* owner, TDataSession* session);

  // Asks the web API (cmdAtualizaSistema) for the file's current version; when it is newer
  // than the program folder's, queues a cmdArquivoBaixar row with its ARQUIVO and URL.
  // Writes the day's "EXECATUALIZACAOARQUIVOS" marker. (UnitArquivo.Verifica.cpp)
  bool ComandoVerificaAtualizacaoArquivo(const std::string& FArquivo, const std::string& FVersao);

  // Fetches the file by the modes given (empty: by the parameter "DownloadModo") into the
  // download work folder and installs it at once, or queues its installation row.
  // (UnitArquivo.Download.cpp)
  bool ComandoExecutaDownloadArquivo(const std::string& FArquivo, const std::string& FCaminho,
                                     const TDownloadModos& FDownloadModos);
  bool DownloadArquivoRede(const std::string& FArquivo, const std::string& FCaminho);
  bool DownloadArquivoHTTP(const std::string& FArquivo, const std::string& FCaminho);
  bool DownloadArquivoNavegador(const std::string& FArquivo, const std::string& FCaminho);

  // Unpacks a fetched archive, keeps the newer executable, stops what runs the old one and
  // swaps it in the program folder. FFinalizar becomes true when the running program is
  // the one to replace and the installer was started to do it. (UnitArquivo.Instalacao.cpp)
  bool ComandoExecutaInstalacaoArquivo(const std::string& FArquivo, const std::string& FVersao, bool& FFinalizar);
  // Installs whatever lies ready in the download work folder, the running program last.
  bool ComandoVerificaInstalacaoArquivos();

  // Records the file's installed version and moment (0: now) in SISTEMA_ARQUIVOS and the
  // day's "EXECINSTALACAOARQUIVOS" marker. (UnitArquivo.Registro.cpp)
  bool ComandoExecutaRegistroArquivo(const std::string& FArquivo, const std::string& FVersao, TDateTime FDataHora);
  // Deletes this program's own daily logs older than the kept days; always true.
  // (UnitArquivo.Registro.cpp)
  bool ComandoExecutaLimpezaLog();

  // The path of the last fetched file.
  std::string FDownloadFile;
  // Completion flags of an HTTP download.
  bool FDownloadOK = false;
  bool FDownloadFail = false;
};
