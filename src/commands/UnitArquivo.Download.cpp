/*
 * Chooses how to fetch a managed file and what follows. A non-empty set of modes passed by the
 * caller wins; otherwise the "DownloadModo" parameter decides. Each fetch routine sets
 * FDownloadFile, and the file is confirmed on disk, then handed to ComandoExecutaInstalacaoArquivo
 * at once. When installation answers false, a tagUnico cmdArquivoInstalar row with ARQUIVO and an
 * empty VERSAO is queued for this computer instead.
 */
#include <filesystem>

#include "commands/DownloadPasta.h"
#include "commands/UnitArquivo.Data.h"
#include "runtime/LogLines.h"
#include "schedule/UnitTarefa.Agendamento.Data.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Equipamento.Data.h"
#include "session/UnitSession.Parametro.Data.h"

namespace {

std::string NomeModo(int modo) {
  switch (modo) {
    case DowModTodos: return "DowModTodos";
    case DowModRede: return "DowModRede";
    case DowModHTTP: return "DowModHTTP";
    case DowModNavegador: return "DowModNavegador";
  }
  // A parameter value outside the enum is logged as its number.
  return std::to_string(modo);
}

}  // namespace

bool TDataArquivo::ComandoExecutaDownloadArquivo(const std::string& FArquivo, const std::string& FCaminho,
                                                 const TDownloadModos& FDownloadModos) {
  const LogScope log(Name(), "ComandoExecutaDownloadArquivo");
  log.Value("FArquivo", FArquivo);
  log.Value("FCaminho", FCaminho);
  std::string nome;
  // Names that are not managed stop here.
  if (!DownloadNomeGerenciado(log, FArquivo, nome)) return false;
  // A path left from an earlier command must not pass for this one's download.
  FDownloadFile.clear();

  log.Verifica("Modo de download");
  const int modo = Sessao().Parametros().Parametro("DownloadModo", 0).AsInteger();
  log.Value("FModoDownload", NomeModo(modo));
  log.Executa("Download do arquivo");
  const auto baixa = [&](TDownloadModo m) {
    bool ok = false;
    if (m == DowModRede) ok = DownloadArquivoRede(nome, FCaminho);
    if (m == DowModHTTP) ok = DownloadArquivoHTTP(nome, FCaminho);
    if (m == DowModNavegador) ok = DownloadArquivoNavegador(nome, FCaminho);
    if (!ok) log.Line("-Download do arquivo não executado;");
    return ok;
  };
  // A non-empty set without DowModTodos is tried mode by mode. A set holding DowModTodos, or an
  // empty set, defers to the parameter.
  if (!FDownloadModos.empty() && !FDownloadModos.count(DowModTodos)) {
    // Each mode asked is tried in the fixed order until one fetches the file.
    for (const TDownloadModo m : {DowModRede, DowModHTTP, DowModNavegador})
      if (FDownloadModos.count(m) && baixa(m)) break;
  } else if (modo == DowModTodos) {
    // Mode 0 tries the share, then HTTP, then the browser, stopping at the first success.
    if (!DownloadArquivoRede(nome, FCaminho) && !DownloadArquivoHTTP(nome, FCaminho) &&
        !DownloadArquivoNavegador(nome, FCaminho)) {
      log.Line("-Download do arquivo não executado;");
      return false;
    }
  } else if (modo == DowModRede || modo == DowModHTTP || modo == DowModNavegador) {
    if (!baixa(static_cast<TDownloadModo>(modo))) return false;
  }

  // This check is also reached when the set's loop fetched nothing or the parameter held an
  // unknown mode; the cleared FDownloadFile then fails it.
  log.Verifica("Arquivo baixado");
  log.Value("FDownloadFile", FDownloadFile);
  std::error_code erro;
  if (FDownloadFile.empty() || !std::filesystem::is_regular_file(FDownloadFile, erro)) {
    log.Line("-Arquivo não encontrado na pasta de destino;");
    return false;
  }

  log.Verifica("Instalação do arquivo baixado");
  // The row names what was fetched: an archive fetched for an executable's name is
  // installed as the archive.
  const std::string baixado = std::filesystem::path(FDownloadFile).filename().string();
  bool finalizar = false;
  // Installation is tried once with no version given; a false answer leads to queueing rather than
  // failure.
  if (ComandoExecutaInstalacaoArquivo(baixado, "", finalizar)) {
    log.Line("-Arquivo instalado;");
    log.Result("Sim");
    return true;
  }
  log.Verifica("Agendamento de instalação do arquivo baixado");
  TDataAgendamento agenda(this, &Sessao());
  int id = 0;
  // Any failure to register the row or either of its parameters answers false.
  if (!agenda.RegistraAgendamento(id, Sessao().Equipamento().EquiptoPC.IdEquipamento, ttaArquivo, tagUnico,
                                  cmdArquivoInstalar, 0, 0) ||
      !agenda.RegistraAgendamentoParametroString(id, "ARQUIVO", baixado) ||
      !agenda.RegistraAgendamentoParametroString(id, "VERSAO", ""))
    return false;
  log.Result("Sim");
  return true;
}
