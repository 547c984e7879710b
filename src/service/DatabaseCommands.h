#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "service/ServiceSwitches.h"

// The switches an operator runs against the database, each in a session of its own
// opened as a tick opens it and stopped after: PARAMETRO, PARAMETROS and EMAILTESTE (the
// first present wins). They need no instance file, so they work while the service runs;
// a parameter set here reaches the service at its next tick.
// Results go to out, one line each; failures to err. Returns the exit status (0 done, 1
// failed or the database unreachable), or nothing when none of these switches was given.
std::optional<int> RunDatabaseSwitches(const TServiceSwitches& switches, std::ostream& out, std::ostream& err);

// Whether the parameter's value is shown as "***": its name holds (in any letter case)
// "senha", "password", "token", "secret" or "chave".
bool ParametroSecreto(const std::string& nome);
