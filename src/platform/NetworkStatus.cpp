/*
 * Decides whether a usable default IPv4 route exists. ConexaoInternetDisponivel reads
 * /proc/net/route whole and hands it to RotaPadraoAtiva, with InterfaceAtiva as the interface
 * check. Keeping the two apart means the table parsing can run on any given text with any
 * interface check.
 */
#include "platform/NetworkStatus.h"

#include <net/if.h>
#include <net/route.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "common/UniqueFd.h"

namespace {

bool InterfaceAtiva(const std::string& nome) {
  // A name of IFNAMSIZ bytes or more cannot fit with its terminator; for shorter names, the zeroed
  // request supplies the terminator after the memcpy.
  if (nome.empty() || nome.size() >= IFNAMSIZ) return false;
  const UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd) return false;
  ifreq request{};
  std::memcpy(request.ifr_name, nome.c_str(), nome.size());
  if (::ioctl(fd.Get(), SIOCGIFFLAGS, &request) != 0) return false;
  const auto flags = static_cast<unsigned>(request.ifr_flags);
  // A cable pulled out leaves the interface up but not running, with its routes in place.
  return (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
}

}  // namespace

bool RotaPadraoAtiva(const std::string& tabelaRotas, const std::function<bool(const std::string&)>& interfaceAtiva) {
  std::istringstream linhas(tabelaRotas);
  std::string linha;
  std::getline(linhas, linha);  // the heading
  while (std::getline(linhas, linha)) {
    std::istringstream campos(linha);
    std::string iface, destino, gateway, flagsHex, refCnt, uso, metrica, mascara;
    // Lines with fewer than eight fields are skipped rather than failing the whole table.
    if (!(campos >> iface >> destino >> gateway >> flagsHex >> refCnt >> uso >> metrica >> mascara)) continue;
    unsigned long flags = 0;
    try {
      flags = std::stoul(flagsHex, nullptr, 16);
    } catch (const std::exception&) {
      // A flags field that is not hexadecimal skips only that line.
      continue;
    }
    // Destination and mask both zero mark the default route. For example, in "eth0 00000000 … 0003
    // … 00000000", flags 0003 include RTF_UP.
    const bool padrao = destino == "00000000" && mascara == "00000000";
    if (padrao && (flags & RTF_UP) && interfaceAtiva(iface)) return true;
  }
  return false;
}

bool ConexaoInternetDisponivel() {
  std::ifstream arquivo("/proc/net/route");
  // An unreadable table counts as having no route.
  if (!arquivo) return false;
  std::stringstream texto;
  texto << arquivo.rdbuf();
  return RotaPadraoAtiva(texto.str(), InterfaceAtiva);
}
