#pragma once

#include <optional>
#include <string>
#include <vector>

// The product family's executables this computer keeps current, in their fixed order,
// with what runs them: a desktop program (its main window's class, by which the original
// closes it) or a service (its service name).
struct TArquivoGerenciado {
  std::string Nome;          // "qrMain.exe"
  std::string ClasseJanela;  // "TFrmInicio"; empty for a service
  std::string Servico;       // "TirselBackup"; empty for a desktop program
};

// qrMain.exe, qrUpdate.exe, qrInstall.exe, TirselSvcArquivo.exe, TirselSvcBackup.exe,
// TirselSvcRegistro.exe.
const std::vector<TArquivoGerenciado>& ArquivosGerenciados();

// The managed file a name from a row or an answer denotes: any folder is dropped, the
// letter case and a missing ".exe" are forgiven, and a ".zip" of a managed name denotes
// that name. None for anything else.
std::optional<TArquivoGerenciado> ArquivoGerenciado(const std::string& nome);

// Where the managed file lies in the folder: "<pasta><nome>" when that exists, else the
// same without ".exe" (our Linux builds), else "<pasta><nome>" (missing).
std::string CaminhoGerenciado(const std::string& pasta, const std::string& nome);
