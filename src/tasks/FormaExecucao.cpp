/*
 * Maps each task kind to the form its execution operation takes: the method name used in its
 * lines, the wording of the "command defined" line, and three flags for the spacing of the command
 * line, the conclusion check and an attempt on an unhandled command. A kind without an operation
 * gets nullopt.
 */
#include "tasks/FormaExecucao.h"

namespace {

const char* const kComandoDefinido = "-Executa: comando definido;";
const char* const kComandoDefinidoMaiuscula = "-Executa: Comando definido;";

}  // namespace

// Ten kinds have a form; any other value falls to the default.
std::optional<TFormaExecucao> FormaExecucao(TTipoTarefa tipo) {
  switch (tipo) {
    case ttaBackup:
      // An unhandled backup command counts as an attempt, so the pick rule passes it by.
      return TFormaExecucao{"ExecutaAgendamentoBackup", kComandoDefinidoMaiuscula, true, false, true};
    case ttaRegistro:
      return TFormaExecucao{"ExecutaAgendamentoRegistro", kComandoDefinido, true, false, true};
    case ttaArquivo:
      return TFormaExecucao{"ExecutaAgendamentoArquivo", kComandoDefinidoMaiuscula, false, true, false};
    case ttaFechamentoMensal:
      return TFormaExecucao{"ExecutaAgendamentoFechamentoMensal", kComandoDefinido, false, false, false};
    case ttaInventarioAnual:
      // The inventory form's line is written out here and matches neither shared constant.
      return TFormaExecucao{"ExecutaAgendamentoInventarioAnual", "-Executa comando definido;", false, false, false};
    case ttaApiWhatsapp:
      return TFormaExecucao{"ExecutaAgendamentoWhatsapp", kComandoDefinidoMaiuscula, false, false, false};
    case ttaNotificacao:
      return TFormaExecucao{"ExecutaAgendamentoNotificacao", kComandoDefinidoMaiuscula, true, false, false};
    case ttaDFe:
      return TFormaExecucao{"ExecutaAgendamentoDFe", kComandoDefinido, false, false, false};
    case ttaDepLog:
      return TFormaExecucao{"ExecutaAgendamentoLog", kComandoDefinido, false, false, false};
    case ttaDepOne:
      return TFormaExecucao{"ExecutaAgendamentoOne", kComandoDefinido, false, false, false};
    default:
      return std::nullopt;
  }
}
