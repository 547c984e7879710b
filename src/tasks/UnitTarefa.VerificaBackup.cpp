// The backup schedule generation: the rows of CONFIG_BACKUP and the rolling daily backup
// become schedule rows of the server computer, each written once.
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "backup/UnitBackup.Data.h"
#include "common/Clock.h"
#include "common/NomeArquivoSeguro.h"
#include "common/TextHelpers.h"
#include "runtime/Folders.h"
#include "runtime/LogLines.h"
#include "schedule/UnitTarefa.Formatos.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Empresa.Data.h"
#include "session/UnitSession.Equipamento.Data.h"
#include "session/UnitSession.Parametro.Data.h"
#include "tasks/UnitTarefa.Data.h"
#include "tasks/UnitTarefa.VerificaBackup.h"

namespace {

// The ten parameters every backup row carries, in the order they are written.
struct TParametrosBackup {
  // Set only by ParametrosDiario; rows from CONFIG_BACKUP are written with it empty.
  std::string Caminho;
  // Set only for the daily row, to DiaSemanaExtenso(); empty for configuration rows.
  std::string Arquivo;
  // DADOS, XML, EXTERNO and EMAIL are written as the integers read from the configuration; the
  // daily row sets only DADOS, to 1.
  int Dados = 0;
  int Xml = 0;
  int Externo = 0;
  std::string ExternoCaminho;
  int Email = 0;
  std::string EmailEndereco;
  // 0 for the daily row; for a configuration row it is what BuscaConfiguracao matches later passes
  // against.
  int IdConfigBackup = 0;
};

// What one pass shares between its parts.
struct TPasso {
  // The references point at locals of the caller, so a TPasso must not be kept past that call.
  TDataTarefa& Tarefa;
  TDataSession& Sessao;
  const LogScope& Log;
  // The computer whose rows are both looked up and written.
  int IdEquipamento;
};

// The piece of HORA as it stands, for the log.
std::string Trecho(const std::string& hora, std::size_t inicio) {
  // A HORA shorter than four characters gives empty pieces instead of substr throwing: for
  // example, "93" is logged as "93:".
  return inicio < hora.size() ? hora.substr(inicio, 2) : std::string();
}

std::string BuscaAgendamento(const TPasso& passo, TTipoAgendamento tipo) {
  // Opens every look-up with this computer's cmdBackupExecutar rows of a backup task and the given
  // schedule type; callers append conditions that each start with "AND".
  return "SELECT agd.ID_AGENDAMENTO, AGENDAMENTO FROM TAREFA_AGENDAMENTO agd LEFT JOIN TAREFA tar ON tar.ID_TAREFA = "
         "agd.ID_TAREFA WHERE (agd.ID_EQUIPAMENTO = " +
         std::to_string(passo.IdEquipamento) + ") AND   (tar.TIPO = " + QuotedStr(TipoTarefaToStr(ttaBackup)) +
         ") AND   (agd.COMANDO = " + QuotedStr(ComandoToStr(cmdBackupExecutar)) +
         ") AND   (agd.TIPO = " + QuotedStr(TipoAgendamentoToStr(tipo)) + ") ";
}

// Two configurations at the same moment (one for DADOS, one for XML) each have their row.
// A row without the parameter, its writing cut short, is taken as any configuration's.
std::string BuscaConfiguracao(int idConfigBackup) {
  const std::string id = std::to_string(idConfigBackup);
  // For example, with id 5, a row whose parameter is 7 gives 7 = 5 and is not matched, while a row
  // without the parameter gives COALESCE = 5 and is matched.
  return "AND   (COALESCE((SELECT FIRST 1 prm.VINTEGER FROM TAREFA_AGENDAMENTO_PARAMETRO prm WHERE "
         "prm.ID_AGENDAMENTO = agd.ID_AGENDAMENTO AND prm.NOME = 'ID_CONFIGBACKUP'), " +
         id + ") = " + id + ") ";
}

// The parameters of row id; false at the first write that failed.
bool RegistraParametros(const TPasso& passo, int id, const TParametrosBackup& p) {
  TDataTarefa& t = passo.Tarefa;
  // The && chain stops at the first failed write, so the later parameters are left unwritten;
  // NUVEM comes from the session parameter CheckTarefaBackupNuvem (default 1), not from the
  // configuration.
  return t.RegistraAgendamentoParametroString(id, "CAMINHO", p.Caminho) &&
         t.RegistraAgendamentoParametroString(id, "ARQUIVO", p.Arquivo) &&
         t.RegistraAgendamentoParametroInteger(id, "DADOS", p.Dados) &&
         t.RegistraAgendamentoParametroInteger(id, "XML", p.Xml) &&
         t.RegistraAgendamentoParametroInteger(id, "EXTERNO", p.Externo) &&
         t.RegistraAgendamentoParametroString(id, "EXTERNO_CAMINHO", p.ExternoCaminho) &&
         t.RegistraAgendamentoParametroInteger(id, "EMAIL", p.Email) &&
         t.RegistraAgendamentoParametroString(id, "EMAIL_ENDERECO", p.EmailEndereco) &&
         t.RegistraAgendamentoParametroInteger(id, "ID_CONFIGBACKUP", p.IdConfigBackup) &&
         t.RegistraAgendamentoParametroInteger(
             id, "NUVEM", passo.Sessao.Parametros().Parametro("CheckTarefaBackupNuvem", 1).AsInteger());
}

// The row and its parameters; false at the first write that failed.
bool RegistraBackup(const TPasso& passo, TTipoAgendamento tipo, TDateTime momento, const TParametrosBackup& p) {
  int id = 0;
  // The parameters need the id that RegistraAgendamento sets; if the row write fails, no parameter
  // is attempted.
  return passo.Tarefa.RegistraAgendamento(id, passo.IdEquipamento, ttaBackup, tipo, cmdBackupExecutar, momento, 0) &&
         RegistraParametros(passo, id, p);
}

// Reads the RowSet's current row and leaves Caminho and Arquivo empty, so it must be called while
// the loop stands on that configuration.
TParametrosBackup ParametrosDaConfiguracao(TRowSet& config) {
  TParametrosBackup p;
  p.Dados = config.FieldByName("DADOS").AsInteger();
  p.Xml = config.FieldByName("XML").AsInteger();
  p.Externo = config.FieldByName("EXTERNO").AsInteger();
  p.ExternoCaminho = config.FieldByName("EXTERNO_CAMINHO").AsString();
  p.Email = config.FieldByName("EMAIL").AsInteger();
  p.EmailEndereco = config.FieldByName("EMAIL_ENDERECO").AsString();
  p.IdConfigBackup = config.FieldByName("ID_CONFIGBACKUP").AsInteger();
  return p;
}

// The monthly or the weekly part. A configuration that denotes no moment is logged and
// skipped; false only when a look-up or a write failed.
bool VerificaBackupPeriodico(const TPasso& passo, TDataBackup& backup, const TPeriodoBackup& periodo) {
  const LogScope& log = passo.Log;
  // Both periodic parts use the same RowSet of the backup module; each selection replaces the
  // previous part's rows.
  TRowSet& config = backup.CdsConfigBackup;
  log.Step("Tarefa", periodo.Tarefa);
  // A selection that fails (table missing or not readable) leaves the RowSet closed and
  // empty, which reads as nothing to register: the daily row must not depend on it.
  SelectSQL(config, backup.QryConfigBackup, periodo.Selecao);
  if (config.IsEmpty()) {
    log.Line(periodo.Nenhuma);
    return true;
  }
  for (config.First(); !config.Eof(); config.Next()) {
    const int dia = config.FieldByName("DIA").AsInteger();
    const std::string hora = config.FieldByName("HORA").AsString();
    log.Value("Dia", dia);
    log.Value("Hora", Trecho(hora, 0) + ":" + Trecho(hora, 2));
    std::string erro;
    // Momento may move a monthly day: for DIA 31 in a 30-day month the moment falls on day 30,
    // which the next check logs.
    const std::optional<TDateTime> momento = periodo.Momento(dia, hora, erro);
    if (!momento) {
      log.Error(erro);
      continue;
    }
    if (periodo.Agendamento == tagMensal && DecodeDateTime(*momento).Day != dia)
      log.Line("-Dia " + std::to_string(dia) + " inexistente em " + FormatDateTime("MM/yyyy", *momento) +
               ": backup no último dia do mês;");
    // The look-up combines the schedule type, the configuration and the period's conditions for
    // the moment, so a row written by an earlier pass is found and not written again.
    const auto existente =
        SelectSQL(passo.Sessao.ConDADOS, BuscaAgendamento(passo, periodo.Agendamento) +
                                             BuscaConfiguracao(config.FieldByName("ID_CONFIGBACKUP").AsInteger()) +
                                             periodo.Busca(dia, *momento));
    if (!existente->IsEmpty()) {
      log.Line("-Agendamento já existente;");
      log.Value("Identificador do agendamento", existente->FieldByName("ID_AGENDAMENTO").AsInteger());
      log.Line("-" + periodo.Rotulo + ": " + periodo.Descreve(*momento) + " (existente);");
      continue;
    }
    // A failed write returns false at once, so the remaining configurations, and in the caller the
    // weekly and daily parts, wait for the next pass.
    if (!RegistraBackup(passo, periodo.Agendamento, *momento, ParametrosDaConfiguracao(config))) return false;
  }
  return true;
}

std::string PastaBackupDiario(TDataSession& sessao) {
  const std::string documentos = PastaUsuarioDocumentos();
  // With MatrizBancoUnico = 1 the folder sits directly under the user's documents; otherwise it
  // sits under a subfolder named after the company, passed through NomeArquivoSeguro.
  if (sessao.Parametros().Parametro("MatrizBancoUnico", 1).AsInteger() == 1) return documentos + "Backup/Semana/";
  return documentos + NomeArquivoSeguro(sessao.Empresa().Nome()) + "/Backup/Semana/";
}

// The daily row's parameters as VerificaBackupDiario writes them.
TParametrosBackup ParametrosDiario(TDataSession& sessao) {
  TParametrosBackup p;
  p.Arquivo = DiaSemanaExtenso();
  p.Caminho = PastaBackupDiario(sessao);
  p.Dados = 1;
  return p;
}

// True when today's row exists or was written whole.
bool VerificaBackupDiario(const TPasso& passo) {
  const LogScope& log = passo.Log;
  log.Step("Tarefa", "Backup diário (Único)");
  log.Value("Dia", FormatData(Date()));
  // The daily row is found by its date alone, whatever its hour or parameters, so at most one is
  // written per day.
  const auto existente = SelectSQL(passo.Sessao.ConDADOS, BuscaAgendamento(passo, tagDiario) +
                                                              "AND   (CAST(agd.AGENDAMENTO AS DATE) = CURRENT_DATE); ");
  if (!existente->IsEmpty()) {
    log.Line("-Agendamento já existente;");
    log.Value("Identificador do agendamento", existente->FieldByName("ID_AGENDAMENTO").AsInteger());
    log.Line("-Diário: " + FormatDataAsHora(existente->FieldByName("AGENDAMENTO").AsDateTime()) + " (existente);");
    return true;
  }
  // The row is dated one minute (60000 ms) after now.
  const TDateTime momento = MillisecondsToDateTime(DateTimeToMilliseconds(Now()) + 60000);
  return RegistraBackup(passo, tagDiario, momento, ParametrosDiario(passo.Sessao));
}

}  // namespace

bool TDataTarefa::VerificaTarefasBackup() {
  LogScope log(Name(), "VerificaTarefasBackup");
  try {
    TDataSession& sessao = Sessao();
    log.Verifica("Backup automático");
    // Each gate that fails ends the pass with false before the backup module is created or
    // anything is written.
    if (sessao.Parametros().Parametro("BackupModo", 1).AsInteger() != 1) {
      log.Line("-Backup automático desativado;");
      return false;
    }
    log.Verifica("Parâmetro");
    if (sessao.Parametros().Parametro("TarefaBackupVerificar", 1).AsInteger() != 1) {
      log.Line("-Verificação da tarefa desativada;");
      return false;
    }
    log.Verifica("Equipamento");
    const TEquipamentoPC& equipamento = sessao.Equipamento().EquiptoPC;
    if (!equipamento.Servidor) {
      log.Line("-Verificação executada somente pelo equipamento central;");
      return false;
    }
    log.Prepara("Modulo de backup");
    // The module is owned here and released on every return, including after an exception.
    const auto backup = std::make_unique<TDataBackup>(this, &sessao);
    const TPasso passo{*this, sessao, log, equipamento.IdEquipamento};
    // A failed write ends the pass; the next pass finds what this one wrote.
    if (!VerificaBackupPeriodico(passo, *backup, PeriodoBackupMensal())) return false;
    if (!VerificaBackupPeriodico(passo, *backup, PeriodoBackupSemanal())) return false;
    if (!VerificaBackupDiario(passo)) return false;
    log.Result("Sim");
    return true;
  } catch (const std::exception& e) {
    log.Error(e.what());
    return false;
  }
}

int AgendaBackupAvulso(TDataTarefa& tarefa) {
  LogScope log(tarefa.Name(), "AgendaBackupAvulso");
  try {
    // Without a session, 0 is returned before any log value or write.
    if (!tarefa.GetSessao()) return 0;
    TDataSession& sessao = *tarefa.GetSessao();
    const TPasso passo{tarefa, sessao, log, sessao.Equipamento().EquiptoPC.IdEquipamento};
    const auto backup = std::make_unique<TDataBackup>(&tarefa, &sessao);
    TRowSet& config = backup->CdsConfigBackup;
    SelectSQL(config, backup->QryConfigBackup,
              "SELECT FIRST 1 * FROM CONFIG_BACKUP WHERE TIPO IN (1, 2) ORDER BY ID_CONFIGBACKUP; ");
    // When no configuration is selected, the daily row's parameters are used and ID_CONFIGBACKUP
    // is written as 0.
    const TParametrosBackup p = config.IsEmpty() ? ParametrosDiario(sessao) : ParametrosDaConfiguracao(config);
    log.Value("ID_CONFIGBACKUP", p.IdConfigBackup);
    int id = 0;
    if (!tarefa.RegistraAgendamento(id, passo.IdEquipamento, ttaBackup, tagUnico, cmdBackupExecutar, Now(), 0))
      return 0;
    if (!RegistraParametros(passo, id, p)) return 0;
    log.Result("Sim");
    return id;
  } catch (const std::exception& e) {
    log.Error(e.what());
    return 0;
  }
}

int AgendaRestauracaoAvulsa(TDataTarefa& tarefa, TComando comando, const std::string& arquivo,
                            const std::string& destino, bool dados, bool xml) {
  LogScope log(tarefa.Name(), "AgendaRestauracaoAvulsa");
  try {
    // Any command other than the two restore commands returns 0 before any logging or write.
    if (!tarefa.GetSessao() || (comando != cmdBackupRestaurar && comando != cmdBackupRestaurarZip)) return 0;
    log.Value("Comando", ComandoToStr(comando));
    log.Value("Arquivo", arquivo);
    log.Value("Destino", destino);
    const int equipamento = tarefa.GetSessao()->Equipamento().EquiptoPC.IdEquipamento;
    int id = 0;
    if (!tarefa.RegistraAgendamento(id, equipamento, ttaBackup, tagUnico, comando, Now(), 0)) return 0;
    // Each command gets its own parameter set; the && chain stops at the first failed write, and
    // the row stays.
    const bool escritos =
        comando == cmdBackupRestaurar
            ? tarefa.RegistraAgendamentoParametroString(id, "ARQUIVOFBK", arquivo) &&
                  tarefa.RegistraAgendamentoParametroString(id, "ARQUIVOFDB", destino)
            : tarefa.RegistraAgendamentoParametroString(id, "ARQUIVOZIP", arquivo) &&
                  tarefa.RegistraAgendamentoParametroString(id, "LOCALFDB", destino) &&
                  tarefa.RegistraAgendamentoParametroInteger(id, "DADOS", dados ? 1 : 0) &&
                  tarefa.RegistraAgendamentoParametroInteger(id, "XML", xml ? 1 : 0);
    if (!escritos) return 0;
    log.Result("Sim");
    return id;
  } catch (const std::exception& e) {
    log.Error(e.what());
    return 0;
  }
}
