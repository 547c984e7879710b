/*
 * Evaluates three backup alerts for one piece of equipment, each ending as Normal, Indefinida or
 * Falha with a description. The first checks the latest backup run that was tried but did not
 * finish, the second the last verification's result, and the third how long it has been since the
 * last good backup. The two database checks read the schedule tables with SelectSQL; the
 * verification check uses only the context's state.
 */
#include "tasks/BackupAlertCheck.h"

#include "common/TextHelpers.h"
#include "schedule/UnitTarefa.Tipos.h"
#include "session/UnitDataBase.Utils.h"
#include "session/db/TConnection.h"
#include "session/db/TQuery.h"

namespace {

// The executor picks a day's row at most this many times before it waits an hour.
constexpr int kTentativasSeguidas = 3;

// Limits rows to this equipment's backup command, with the command text quoted by QuotedStr as a
// SQL literal.
std::string FiltroBackup(int idEquipamento) {
  std::string filtro = "ID_EQUIPAMENTO = ";
  filtro.append(std::to_string(idEquipamento))
      .append(" AND COMANDO = ")
      .append(QuotedStr(ComandoToStr(cmdBackupExecutar)));
  return filtro;
}

TAvaliacaoAlerta AvaliaBackupFalhou(TConnection& conexao, int idEquipamento) {
  TAvaliacaoAlerta avaliacao{kAlertaBackupFalhou, TSituacaoAlerta::Normal, {}};
  // Takes the single most recent backup row that either ran or was tried, newest attempt (or run)
  // first, with the id breaking ties. PASSADA is 1 when the scheduled day is before today.
  std::string sql =
      "SELECT FIRST 1 ID_AGENDAMENTO, AGENDAMENTO, EXECUCAO, TENTATIVAS, "
      "IIF(CAST(AGENDAMENTO AS DATE) < CURRENT_DATE, 1, 0) AS PASSADA FROM VIEW_GRID_AGENDAMENTO WHERE ";
  sql.append(FiltroBackup(idEquipamento))
      .append(
          " AND (EXECUCAO IS NOT NULL OR TENTATIVAS > 0) "
          "ORDER BY COALESCE(TENTATIVA, EXECUCAO) DESC NULLS LAST, ID_AGENDAMENTO DESC;");
  const auto linha = SelectSQL(conexao, sql);
  // With no such row, or a row that has an execution, the alert stays Normal.
  if (!linha || linha->IsEmpty() || !linha->FieldByName("EXECUCAO").IsNull()) return avaliacao;
  const int tentativas = linha->FieldByName("TENTATIVAS").AsInteger();
  // Fewer than 3 tries on a schedule from today or later stays undecided. 2 tries on yesterday's
  // schedule, or 3 tries today, is a failure.
  if (tentativas < kTentativasSeguidas && linha->FieldByName("PASSADA").AsInteger() == 0) {
    avaliacao.Situacao = TSituacaoAlerta::Indefinida;  // the executor still retries it
    return avaliacao;
  }
  avaliacao.Situacao = TSituacaoAlerta::Falha;
  avaliacao.Descricao = "O backup agendado para ";
  avaliacao.Descricao.append(MomentoAlerta(linha->FieldByName("AGENDAMENTO").AsDateTime()))
      .append(" (agendamento ")
      .append(std::to_string(linha->FieldByName("ID_AGENDAMENTO").AsInteger()))
      .append(") falhou em ")
      .append(std::to_string(tentativas))
      .append(tentativas == 1 ? " tentativa" : " tentativas")
      .append(" e não foi concluído.");
  return avaliacao;
}

TAvaliacaoAlerta AvaliaVerificacaoFalhou(const TContextoAlertas& contexto) {
  TAvaliacaoAlerta avaliacao{kAlertaVerificacaoFalhou, TSituacaoAlerta::Normal, {}};
  const auto& concluido = contexto.Estado.UltimoConcluido;
  // Without verification enabled, or without any completed verification, there is nothing to
  // judge.
  if (!contexto.Verificacao || !concluido) {
    avaliacao.Situacao = TSituacaoAlerta::Indefinida;
    return avaliacao;
  }
  // A nonzero Resultado leaves the alert Normal; only 0 raises it.
  if (concluido->Resultado != 0) return avaliacao;
  avaliacao.Situacao = TSituacaoAlerta::Falha;
  avaliacao.Descricao = "A verificação do backup ";
  avaliacao.Descricao.append(concluido->Arquivo)
      .append(" de ")
      .append(MomentoAlerta(concluido->Momento))
      .append(" falhou: o arquivo não pôde ser restaurado e aberto");
  if (!concluido->Mensagem.empty()) avaliacao.Descricao.append(" (").append(concluido->Mensagem).append(")");
  avaliacao.Descricao.append(".");
  return avaliacao;
}

TAvaliacaoAlerta AvaliaSemBackupVerificado(TConnection& conexao, const TContextoAlertas& contexto) {
  TAvaliacaoAlerta avaliacao{kAlertaSemBackupVerificado, TSituacaoAlerta::Normal, {}};
  // The earliest backup schedule is the fallback starting point. With none, there is nothing to
  // measure from and the alert stays Normal.
  std::string sql = "SELECT MIN(AGENDAMENTO) FROM TAREFA_AGENDAMENTO WHERE ";
  sql.append(FiltroBackup(contexto.IdEquipamento)).append(";");
  const auto primeira = SelectSQL(conexao, sql);
  if (!primeira || primeira->IsEmpty() || primeira->Field(0).IsNull()) return avaliacao;
  const auto& bom = contexto.Estado.UltimoBom;
  // Time counts from the last good backup, or from the first schedule when no backup was good.
  const TDateTime desde = bom ? bom->Momento : primeira->Field(0).AsDateTime();
  // With Horas 24, a MinutesBetween result of 1440 or less is Normal and 1500 is a failure; a
  // starting moment after Agora is also Normal.
  if (MinutesBetween(contexto.Agora, desde) <= static_cast<std::int64_t>(contexto.Horas) * 60 || desde > contexto.Agora)
    return avaliacao;
  avaliacao.Situacao = TSituacaoAlerta::Falha;
  avaliacao.Descricao = contexto.Verificacao ? "Nenhum backup verificado (restaurado e aberto com sucesso) há mais de "
                                             : "Nenhum backup registrado há mais de ";
  avaliacao.Descricao.append(std::to_string(contexto.Horas)).append(" horas");
  if (bom)
    avaliacao.Descricao.append(": o último é de ").append(MomentoAlerta(bom->Momento)).append(".");
  else
    avaliacao.Descricao.append(": nenhum desde o primeiro agendamento, em ").append(MomentoAlerta(desde)).append(".");
  return avaliacao;
}

}  // namespace

std::string MomentoAlerta(TDateTime momento) { return FormatDateTime("dd/MM/yyyy hh:mm", momento); }

std::vector<TAvaliacaoAlerta> AvaliaAlertas(TConnection& conexao, const TContextoAlertas& contexto) {
  // Returns three evaluations in a fixed order: failed run, failed verification, then no verified
  // backup.
  return {AvaliaBackupFalhou(conexao, contexto.IdEquipamento), AvaliaVerificacaoFalhou(contexto),
          AvaliaSemBackupVerificado(conexao, contexto)};
}

TDateTime AgoraNoBanco(TConnection& conexao) {
  // Uses the database's CURRENT_TIMESTAMP, not the local clock.
  const auto query = SelectSQL(conexao, "SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE;");
  return query->Field(0).AsDateTime();
}
