// The yearly inventory reminder: a row each day until one of the year has been executed,
// unless the inventory itself or its conference mailing is already recorded for the year.
#include <exception>
#include <string>

#include "common/Clock.h"
#include "runtime/LogLines.h"
#include "tasks/PassosVerificacao.h"
#include "tasks/UnitTarefa.Data.h"

bool TDataTarefa::VerificaTarefasInventarioAnual() {
  LogScope log(Name(), "VerificaTarefasInventarioAnual");
  try {
    TPassosVerificacao passos(*this, Sessao(), log);
    if (!passos.Habilitada("TarefaInventarioAnualVerificar") || !passos.Servidor()) return false;
    const TDateTime hoje = Date();
    const TDateTime referencia = EncodeDate(DecodeDateTime(hoje).Year - 1, 12, 31);
    log.Verifica("Registro de execução para o ano");
    if (passos.MarcadorExiste({"EXECINVENTARIOANUAL" + FormatDateTime("ddMMyyyy", referencia),
                               "EXECUCAOENVIOCONFERENCIAINVENTARIO" + FormatDateTime("yyyy", hoje)})) {
      log.Line("-Comando já executado para o ano;");
      return false;
    }
    const std::string marcadorDia = "VERIFICACAOTAREFAINVENTARIOANUAL" + FormatDateTime("yyyyMMdd", hoje);
    if (passos.VerificadaHoje(marcadorDia)) return false;
    log.Step("Inventário anual", "Executar");
    log.Value("Data", FormatDateTime("dd/MM/yyyy", referencia));
    // Only an executed reminder of this year counts: a pending one gets company each day.
    const TBuscaAgendamento busca =
        TBuscaAgendamento(ttaInventarioAnual, cmdInventarioAnualEnviarAviso, tagAnual)
            .Condicao("AND   (EXTRACT(YEAR FROM agd.AGENDAMENTO) = EXTRACT(YEAR FROM CURRENT_DATE)) ")
            .Condicao("AND   (agd.EXECUCAO IS NOT NULL) ")
            .ParametroData("DATA", referencia);
    if (passos.Existente(busca) == 0) {
      int id = 0;
      if (!passos.Registra(id, ttaInventarioAnual, tagAnual, cmdInventarioAnualEnviarAviso, 0) ||
          !RegistraAgendamentoParametroDate(id, "DATA", referencia))
        return false;
    }
    passos.RegistraVerificacao(marcadorDia);
    log.Result("Sim");
    return true;
  } catch (const std::exception& e) {
    log.Error(e.what());
    return false;
  }
}

bool TDataTarefa::VerificaTarefasNotificacao() {
  LogScope log(Name(), "VerificaTarefasNotificacao");
  try {
    TPassosVerificacao passos(*this, Sessao(), log);
    if (!passos.Habilitada("TarefaNotificacaoVerificar") || !passos.Servidor()) return false;
    // Notifications are raised by the operations themselves; nothing is scheduled here.
    log.Result("Sim");
    return true;
  } catch (const std::exception& e) {
    log.Error(e.what());
    return false;
  }
}
