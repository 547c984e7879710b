#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "service/ServiceSwitches.h"

// The switches an operator runs against the database, each in a session of its own
// opened as a tick opens it and stopped after: PARAMETRO, PARAMETROS, STATUS (with JSON)
// and EMAILTESTE (the first present wins). STATUS only reads, and tries the attach again
// for about 5 s while a tick holds a local database; its status is 1 also when the last
// backup row of a database failed. They need no instance file, so they work while the service runs;
// a parameter set here reaches the service at its next tick.
// Results go to out, one line each; failures to err. Returns the exit status (0 done, 1
// failed or the database unreachable), or nothing when none of these switches was given.
std::optional<int> RunDatabaseSwitches(const TServiceSwitches& switches, std::ostream& out, std::ostream& err);

// Whether the parameter's value is shown as "***": its name holds (in any letter case)
// "senha", "password", "token", "secret" or "chave".
bool ParametroSecreto(const std::string& nome);

// BACKUP's first step: queues a backup of this computer for now (AgendaBackupAvulso) in a
// session of its own, waiting out a tick's hold as STATUS does, and prints "Backup
// agendado: agendamento <id>". Returns the row's identifier; 0 when it was not queued,
// the cause on err.
int AgendaBackup(std::ostream& out, std::ostream& err);

// RESTAURA's first step, BACKUP's counterpart: queues the restore of switches.Restaura
// (AgendaRestauracaoAvulsa), a dump (.fbk, any case) or a backup archive (.zip), made
// absolute. The destination made absolute, or by default the live database of the kind
// named (DADOS when none is) for a dump and the Base folder for an archive, goes to
// destino. Prints "Restauração agendada: agendamento <id>". Returns the row's identifier;
// 0 when it was not queued (a file that is missing or neither kind included), the cause
// on err.
int AgendaRestauracao(const TServiceSwitches& switches, std::string& destino, std::ostream& out,
                      std::ostream& err);

// BACKUP's and RESTAURA's last step, after a tick ran in this process: the row's outcome
// in one line, "Agendamento <id>: executado, <archive> (<size> bytes)" (with restaurado
// given: "...: executado, restaurado em <restaurado>"), "...: com falha, <n>
// tentativa(s)" or "...: pendente, ...". Returns the exit status, 0 when executed.
int RelataBackup(int idAgendamento, std::ostream& out, std::ostream& err, const std::string& restaurado = {});
