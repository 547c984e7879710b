#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/DateTime.h"
#include "schedule/UnitTarefa.Tipos.h"

class TDataTarefa;

// What sets the monthly backup rows apart from the weekly ones in the schedule
// generation (TDataTarefa::VerificaTarefasBackup): which CONFIG_BACKUP rows a pass
// selects, the moment a row's DIA and HORA denote, and how its schedule row is found.
struct TPeriodoBackup {
  std::string Tarefa;   // the part's step phrase, "Backup mensal"
  std::string Nenhuma;  // the line logged when nothing is selected
  std::string Rotulo;   // "Mensal": "-Mensal: <moment> (existente);"
  TTipoAgendamento Agendamento = tagNenhum;
  // The statement selecting the configurations still ahead in the period at the
  // database's current moment. A HORA that is not four digits is always selected, so
  // that Momento rejects it in the log instead of the cast failing the statement.
  std::string Selecao;
  // The moment of DIA at HORA (HHMM) in the period of the program's clock; none, with the
  // reason in erro, when the period has no such day or HORA is no time of day. A monthly
  // DIA of 29 to 31 that the month lacks is the month's last day.
  std::function<std::optional<TDateTime>(int dia, const std::string& hora, std::string& erro)> Momento;
  // The conditions, each opened by "AND", that find the schedule row of DIA at moment.
  std::function<std::string(int dia, TDateTime momento)> Busca;
  // The moment as the "existente" line shows it.
  std::function<std::string(TDateTime momento)> Descreve;
};

// Days 1 to 31 of the current month; past its end, its last day.
TPeriodoBackup PeriodoBackupMensal();
// The current week, Monday to Sunday: DIA 2 to 7 are Monday to Saturday, DIA 1 is the
// Sunday that ends the week.
TPeriodoBackup PeriodoBackupSemanal();

// Queues a backup of this computer for now: a one-shot (tagUnico) cmdBackupExecutar row
// with the parameters the generation writes for the first configuration it selects
// (CONFIG_BACKUP TIPO 1 or 2, lowest ID_CONFIGBACKUP), or, with none, those of the daily
// row. The executor runs it at its next tick by its own rules. Returns the row's
// identifier; 0 when a write failed (logged), nothing undone.
int AgendaBackupAvulso(TDataTarefa& tarefa);

// Queues a restore on this computer for now, the one-shot row the product's restore
// screen writes: cmdBackupRestaurar with ARQUIVOFBK = arquivo and ARQUIVOFDB = destino
// (a dump into one database file), or cmdBackupRestaurarZip with ARQUIVOZIP = arquivo,
// LOCALFDB = destino and DADOS / XML (1 or 0) for the databases restored from the archive
// unpacked there. The executor runs it at its next tick by its own rules. Returns the
// row's identifier; 0 for any other command or when a write failed (logged).
int AgendaRestauracaoAvulsa(TDataTarefa& tarefa, TComando comando, const std::string& arquivo,
                            const std::string& destino, bool dados, bool xml);
