// The file rows and the log clean-up rows, through the file commands.
#include <optional>
#include <string>

#include "commands/UnitArquivo.Data.h"
#include "tasks/UnitTarefa.Data.h"

namespace {

std::optional<bool> ComandoArquivo(TDataArquivo& arquivo, const TAgendamento& agendamento) {
  const auto texto = [&](const char* nome) { return agendamento.ParametroPeloNome(nome).vString; };
  switch (agendamento.Comando()) {
    case cmdArquivoVerificar:
      return arquivo.ComandoVerificaAtualizacaoArquivo(texto("ARQUIVO"), texto("VERSAO"));
    case cmdArquivoBaixar:
      return arquivo.ComandoExecutaDownloadArquivo(texto("ARQUIVO"), texto("URL"), {});
    case cmdArquivoInstalar: {
      // Whether the running program must end for the installer is not looked at here.
      bool finalizar = false;
      return arquivo.ComandoExecutaInstalacaoArquivo(texto("ARQUIVO"), texto("VERSAO"), finalizar);
    }
    case cmdArquivoLimparLog:
      return arquivo.ComandoExecutaLimpezaLog();
    default:
      return std::nullopt;
  }
}

}  // namespace

bool TDataTarefa::ExecutaAgendamentoArquivo(TTarefa& FTarefa) {
  return ExecutaAgendamentoComando(FTarefa, *FormaExecucao(ttaArquivo),
                                   [this](const TAgendamento& agendamento, const LogScope&) {
                                     TDataArquivo arquivo(nullptr, &Sessao());
                                     return ComandoArquivo(arquivo, agendamento);
                                   });
}

bool TDataTarefa::ExecutaAgendamentoLog(TTarefa& FTarefa) {
  return ExecutaAgendamentoComando(
      FTarefa, *FormaExecucao(ttaDepLog), [this](const TAgendamento& agendamento, const LogScope&) {
        if (agendamento.Comando() != cmdArquivoLimparLog) return std::optional<bool>();
        TDataArquivo arquivo(nullptr, &Sessao());
        return std::optional<bool>(arquivo.ComandoExecutaLimpezaLog());
      });
}
