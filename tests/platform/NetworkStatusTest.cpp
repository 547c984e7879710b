/*
 * Checks RotaPadraoAtiva against kernel route tables built as text. Each row pairs an interface
 * with hex destination, flags and mask. A predicate says which interfaces are active. The result
 * is true only for a default route that is up and goes through an interface the predicate accepts.
 */
#include "platform/NetworkStatus.h"

#include <gtest/gtest.h>

namespace {

// The heading row of the kernel's /proc/net/route table, tabs and all. The last case repeats it as
// a row to show that a heading is never read as a route.
const std::string Cabecalho = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

std::string Rota(const std::string& iface, const std::string& destino, const std::string& flags,
                 const std::string& mascara) {
  // Builds one route row with a fixed gateway and zero counters. Destination and mask are hex, so
  // "00000000" for both is the default route. Flags are hex bits: 0001 is up, 0002 is gateway,
  // 0003 is both.
  return iface + "\t" + destino + "\t010200C0\t" + flags + "\t0\t0\t0\t" + mascara + "\t0\t0\t0\n";
}

TEST(NetworkStatusTest, OnlyADefaultRouteThatIsUpThroughAnActiveInterfaceCounts) {
  // Stands in for the live interface check. eth1 and lo answer false, so their default routes
  // count for nothing.
  const auto ativa = [](const std::string& iface) { return iface == "eth0" || iface == "wlan0"; };
  struct Case {
    const char* nome;
    std::string tabela;
    bool resultado;
  };
  for (const Case& c : {
           Case{"default route on eth0", Cabecalho + Rota("eth0", "00000000", "0003", "00000000"), true},
           Case{"point-to-point default without gateway",
                Cabecalho + Rota("wlan0", "00000000", "0001", "00000000"), true},
           Case{"after other routes",
                Cabecalho + Rota("eth0", "000200C0", "0001", "00FFFFFF") +
                    Rota("wlan0", "00000000", "0003", "00000000"),
                true},
           Case{"local network only", Cabecalho + Rota("eth0", "000200C0", "0001", "00FFFFFF"), false},
           Case{"default route not up", Cabecalho + Rota("eth0", "00000000", "0002", "00000000"), false},
           Case{"default route on an interface that is down", Cabecalho + Rota("eth1", "00000000", "0003", "00000000"),
                false},
           Case{"default route on loopback", Cabecalho + Rota("lo", "00000000", "0003", "00000000"), false},
           Case{"heading only", Cabecalho, false},
           Case{"no table", "", false},
           Case{"a heading-like line is no route", Cabecalho + Cabecalho, false},
       }) {
    // The case name is printed with any failure, so the failing table is named.
    EXPECT_EQ(RotaPadraoAtiva(c.tabela, ativa), c.resultado) << c.nome;
  }
}

}  // namespace
