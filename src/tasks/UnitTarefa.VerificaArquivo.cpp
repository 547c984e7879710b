// The file rows of this computer (every computer looks after its own files): a daily
// check of each managed executable, a daily installation row for each one with a newer
// version waiting (downloaded or recorded), and the daily log clean-up.
#include <exception>
#include <string>

#include "commands/ArquivosGerenciados.h"
#include "common/Clock.h"
#include "common/ComparaVersoes.h"
#include "common/TextHelpers.h"
#include "runtime/Folders.h"
#include "runtime/LogLines.h"
#include "runtime/Versao.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "tasks/PassosVerificacao.h"
#include "tasks/UnitTarefa.Data.h"

namespace {

// A file's version as dotted text ("1.0.0.5"); empty for a missing file.
std::string Versao(const std::string& pasta, const std::string& nome) {
  return VersaoArquivo(CaminhoGerenciado(pasta, nome));
}

// An empty version, for a missing file, is logged and written as "0"; any other version goes
// through SomenteDigitos.
std::string Digitos(const std::string& versao) { return versao.empty() ? "0" : SomenteDigitos(versao); }

// Digits only, as the row was written; empty when there is none.
std::string VersaoRegistrada(TDataSession& sessao, const std::string& nome) {
  const auto registro =
      SelectSQL(sessao.ConDADOS, "SELECT VERSAO FROM SISTEMA_ARQUIVOS WHERE ARQUIVO = :ARQUIVO;", {TValue(nome)});
  // With no row for the file the result is empty, which VerificaInstalacoes passes to
  // ComparaVersoes as the registered version.
  return registro->IsEmpty() ? std::string() : SomenteDigitos(registro->FieldByName("VERSAO").AsString());
}

// Writes a daily cmdArquivoVerificar row with ARQUIVO and an empty VERSAO for each managed file
// that has none today; the running version is only logged. Returns false at the first failed
// write, and the rows of earlier files stay: the next pass counts them as existing today.
bool VerificaAtualizacoes(TDataTarefa& tarefa, TPassosVerificacao& passos, const LogScope& log) {
  log.Verifica("Atualização de arquivo(s)");
  for (const TArquivoGerenciado& arquivo : ArquivosGerenciados()) {
    log.Value("Arquivo", arquivo.Nome);
    log.Value("Versão execução", Digitos(Versao(PastaExec(), arquivo.Nome)));
    // The search matches on the ARQUIVO parameter, so each file gets its own daily row; a nonzero
    // result means one was found.
    if (passos.ExistenteHoje(TBuscaAgendamento(ttaArquivo, cmdArquivoVerificar, tagDiario)
                                 .ParametroTexto("ARQUIVO", arquivo.Nome)) != 0)
      continue;
    int id = 0;
    // The row is written first because its id keys both parameters; if a parameter write fails,
    // the row stays without it.
    if (!passos.Registra(id, ttaArquivo, tagDiario, cmdArquivoVerificar, 0) ||
        !tarefa.RegistraAgendamentoParametroString(id, "ARQUIVO", arquivo.Nome) ||
        !tarefa.RegistraAgendamentoParametroString(id, "VERSAO", ""))
      return false;
  }
  return true;
}

// Compares the running, downloaded and registered versions of each managed file and writes a daily
// cmdArquivoInstalar row when either of the other two is ahead of the running one.
bool VerificaInstalacoes(TDataTarefa& tarefa, TPassosVerificacao& passos, TDataSession& sessao,
                         const LogScope& log) {
  log.Verifica("Instalação de arquivo(s)");
  for (const TArquivoGerenciado& arquivo : ArquivosGerenciados()) {
    const std::string execucao = Versao(PastaExec(), arquivo.Nome);
    const std::string download = Versao(PastaExecTempDownload(), arquivo.Nome);
    const std::string registro = VersaoRegistrada(sessao, arquivo.Nome);
    log.Value("Arquivo", arquivo.Nome);
    log.Value("Versão execução", Digitos(execucao));
    log.Value("Versão download", Digitos(download));
    log.Value("Versão registro", Digitos(registro));
    // Both comparisons must show the running version at least as new, or the file goes on to
    // installation.
    if (ComparaVersoes(execucao, download) >= 0 && ComparaVersoes(execucao, registro) >= 0) {
      log.Line("-Instalação não necessária para o arquivo = " + arquivo.Nome + ";");
      continue;
    }
    // VERSAO takes the newer of the downloaded and registered versions; when they compare equal,
    // the downloaded one is used.
    const std::string instalar = Digitos(ComparaVersoes(download, registro) >= 0 ? download : registro);
    // The search is by ARQUIVO only, so a newer version that appears later the same day gets no
    // second row before the next day.
    if (passos.ExistenteHoje(TBuscaAgendamento(ttaArquivo, cmdArquivoInstalar, tagDiario)
                                 .ParametroTexto("ARQUIVO", arquivo.Nome)) != 0)
      continue;
    int id = 0;
    if (!passos.Registra(id, ttaArquivo, tagDiario, cmdArquivoInstalar, 0) ||
        !tarefa.RegistraAgendamentoParametroString(id, "ARQUIVO", arquivo.Nome) ||
        !tarefa.RegistraAgendamentoParametroString(id, "VERSAO", instalar))
      return false;
  }
  return true;
}

bool VerificaLimpezaLog(TPassosVerificacao& passos, const LogScope& log) {
  log.Verifica("Limpeza de log diária");
  log.Value("Dia", FormatData(Date()));
  if (passos.ExistenteHoje(TBuscaAgendamento(ttaArquivo, cmdArquivoLimparLog, tagDiario)) != 0) return true;
  int id = 0;
  // A single daily row with no parameters and Now() as its moment; the result is true when today's
  // row already exists or was written.
  return passos.Registra(id, ttaArquivo, tagDiario, cmdArquivoLimparLog, Now());
}

}  // namespace

bool TDataTarefa::VerificaTarefasArquivo() {
  LogScope log(Name(), "VerificaTarefasArquivo");
  try {
    TDataSession& sessao = Sessao();
    TPassosVerificacao passos(*this, sessao, log);
    // This check does not ask whether this computer is the server, since each computer writes its
    // own file rows; a disabled check returns false before any write.
    if (!passos.Habilitada("TarefaAtualizacaoSistemaVerificar")) return false;
    // The parts run in this order, and the first failure ends the pass without running the rest.
    if (!VerificaAtualizacoes(*this, passos, log) || !VerificaInstalacoes(*this, passos, sessao, log) ||
        !VerificaLimpezaLog(passos, log))
      return false;
    log.Result("Sim");
    return true;
  } catch (const std::exception& e) {
    // An exception from the session, a query or a write also ends the pass with false, and the
    // rows already written remain.
    log.Error(e.what());
    return false;
  }
}
