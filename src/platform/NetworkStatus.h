#pragma once

#include <functional>
#include <string>

// Whether this computer has a way out to other networks: a default route that is up in
// the IPv4 routing table (/proc/net/route) through an interface that is up, running and
// not loopback. It says nothing about whether a given server answers.
bool ConexaoInternetDisponivel();

// The same decision on a routing table in the text form of /proc/net/route (a heading
// line, then one route per line); interfaceAtiva tells whether an interface is up,
// running and not loopback.
bool RotaPadraoAtiva(const std::string& tabelaRotas, const std::function<bool(const std::string&)>& interfaceAtiva);
