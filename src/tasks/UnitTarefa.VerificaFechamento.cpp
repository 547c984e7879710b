// The monthly closing: a row each day for the previous month until the closing itself
// records the month as executed.
#include <exception>
#include <string>

#include "common/Clock.h"
#include "runtime/LogLines.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Parametro.Data.h"
#include "tasks/PassosVerificacao.h"
#include "tasks/UnitTarefa.Data.h"

bool TDataTarefa::VerificaTarefasFechamentoMensal() {
  LogScope log(Name(), "VerificaTarefasFechamentoMensal");
  try {
    log.Verifica("Fechamento mensal automático");
    // A shop that closes its months by hand ("MensalModo" other than 0) gets no rows.
    if (Sessao().Parametros().Parametro("MensalModo", 0).AsInteger() != 0) {
      log.Line("-Fechamento mensal automático desativado;");
      return false;
    }
    TPassosVerificacao passos(*this, Sessao(), log);
    if (!passos.Habilitada("TarefaFechamentoMensalVerificar") || !passos.Servidor()) return false;
    const TDateTime hoje = Date();
    // The closing is for the month before today: a pass in March works on February, and a pass in
    // January on December of the previous year.
    const TDateTime mesAnterior = IncMonth(hoje, -1);
    log.Verifica("Registro de execução para o mês");
    // Once the closing has recorded the month as executed, each pass returns false without looking
    // at rows.
    if (passos.MarcadorExiste({"EXECFECHAMENTOMENSAL" + FormatDateTime("yyyyMM", mesAnterior)})) {
      log.Line("-Comando já executado neste mês;");
      return false;
    }
    const std::string marcadorDia = "VERIFICACAOTAREFAFECHAMENTOMENSAL" + FormatDateTime("yyyyMMdd", hoje);
    // When VerificadaHoje reports today's marker, the pass ends with false, so the work below runs
    // at most once successfully per day.
    if (passos.VerificadaHoje(marcadorDia)) return false;
    const std::string mes = FormatDateTime("MMyyyy", mesAnterior);
    log.Step("Fechamento mensal", "Executar");
    log.Value("Mês", mes);
    // Only today's rows with this MES count; a row left from an earlier day does not stop a new
    // one.
    const TBuscaAgendamento busca = TBuscaAgendamento(ttaFechamentoMensal, cmdFechamentoMensalExecutar, tagMensal)
                                        .Condicao("AND   (CAST(agd.AGENDAMENTO AS DATE) = CURRENT_DATE) ")
                                        .ParametroTexto("MES", mes);
    if (passos.Existente(busca) == 0) {
      int id = 0;
      if (!passos.Registra(id, ttaFechamentoMensal, tagMensal, cmdFechamentoMensalExecutar, 0) ||
          !RegistraAgendamentoParametroString(id, "MES", mes))
        return false;
    }
    // The day marker is written only after the row exists or was written whole; a failed write
    // returns first, so a later pass the same day tries again.
    passos.RegistraVerificacao(marcadorDia);
    log.Result("Sim");
    return true;
  } catch (const std::exception& e) {
    log.Error(e.what());
    return false;
  }
}
