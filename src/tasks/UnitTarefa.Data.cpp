#include "tasks/UnitTarefa.Data.h"

#include <stdexcept>

#include "common/TextHelpers.h"
#include "service/Log.h"
#include "service/LogLines.h"
#include "session/UnitAuxiliar.Data.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"

TDataTarefa::TDataTarefa(const TDataModule* owner, TDataSession* session) : TDataPadrao("DataTarefa", owner, session) {}

TDataSession& TDataTarefa::Sessao() {
  TDataSession* sessao = GetSessao();
  if (!sessao) throw std::runtime_error("DataSession não iniciado");
  return *sessao;
}

TConnection& TDataTarefa::ConDADOS() { return Sessao().ConDADOS; }

int TDataTarefa::IdEquipamentoServidor() { return Sessao().Aux().IdEquipamentoPCServidor(); }

int TDataTarefa::IdTarefa(TTipoTarefa FTipoTarefa) {
  const auto query =
      SelectSQL(ConDADOS(), "SELECT ID_TAREFA FROM TAREFA WHERE TIPO = " + QuotedStr(TipoTarefaToStr(FTipoTarefa)) + "; ");
  return query->IsEmpty() ? 0 : query->FieldByName("ID_TAREFA").AsInteger();
}

void TDataTarefa::AdicionarTentativaExecucao(TTarefa& FTarefa) {
  AdicionaLog(StepLine("Tentativa", std::to_string(FTarefa.Agendamento().Tentativas() + 1)));
  UpdateSQL(ConDADOS(), "INSERT INTO TAREFA_AGENDAMENTO_EXECUCAO (ID_AGENDAMENTO,DATAHORA,FINALIZADA) VALUES (" +
                            std::to_string(FTarefa.Agendamento().Id()) + ",CURRENT_TIMESTAMP,0); ");
}
