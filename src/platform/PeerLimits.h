#pragma once

#include <string>

#include "platform/HttpClient.h"

// How long a request to each peer may take as a whole and how large its answer may be, so
// that no peer, broken or hostile, holds a task or the memory of the process. Each peer
// has defaults that a shop's line and the peer's real answers fit in; the operator may
// change them in Config.ini, section LIMITES: "<peer>PrazoSegundos" and
// "<peer>RespostaMaximaKB" (a missing, empty or non-positive value keeps the default).
//
// peer      what it is                          time     answer
// Nuvem     the cloud backup server (volumes)   3600 s   1024 KB
// Central   the maker's central server          300 s    8192 KB
// ApiWeb    the maker's web API                 120 s    4096 KB
// WhatsApp  the WhatsApp gateway                120 s    1024 KB
// DFe       the national DFe distribution       300 s    8192 KB
// An unknown peer has HttpLimits' own defaults (120 s, 4096 KB), Config.ini still applying.
HttpLimits LimitesDoPar(const std::string& peer);
