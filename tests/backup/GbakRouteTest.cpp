// Which way gbak takes to a database, from the connection that opens it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/GbakRoute.h"

namespace {

// Builds connection parameters from four Key=Value lines. Server is always loja-srv, and an empty
// port still adds "Port=".
TConnectionParams Conexao(const std::string& protocolo, const std::string& database, const std::string& porta) {
  TConnectionParams params;
  for (const std::string& linha : {"Database=" + database, "Protocol=" + protocolo, std::string("Server=loja-srv"),
                                   "Port=" + porta})
    params.Add(linha);
  return params;
}

TEST(GbakRoute, AServedDatabaseIsReachedThroughItsServer) {
  const TConnectionParams local = Conexao("Local", "/srv/DADOS.FDB", "");
  const TConnectionParams rede = Conexao("tcpip", "/srv/DADOS.FDB", "3050");
  const TConnectionParams hostForm = Conexao("TCPIP", "loja-srv:/srv/DADOS.FDB", "");
  struct Case {
    const TConnectionParams* conexao;
    bool servidor;
    TRotaGbak rota;
  };
  // A null connection or the Local protocol goes straight to the file. tcpip with a server uses
  // the service manager, and without one it goes over the network. A Database already prefixed
  // with a host takes the file route.
  const Case cases[] = {{nullptr, true, TRotaGbak::Arquivo},   {&local, true, TRotaGbak::Arquivo},
                        {&rede, true, TRotaGbak::Servico},     {&rede, false, TRotaGbak::Rede},
                        {&hostForm, true, TRotaGbak::Arquivo}};
  for (const Case& c : cases) EXPECT_EQ(EscolheRotaGbak(c.conexao, c.servidor), c.rota);
}

TEST(GbakRoute, ArgumentsNameTheServerTheDatabaseAndTheFileInGbaksOrder) {
  const TConnectionParams comPorta = Conexao("TCPIP", "/srv/DADOS.FDB", "3051");
  const TConnectionParams semPorta = Conexao("TCPIP", "/srv/DADOS.FDB", "");
  using Args = std::vector<std::string>;
  // On the service route, -SE names server/port:service_mgr. A backup lists the database and then
  // the file; a restore lists the file and then the database.
  EXPECT_EQ(ArgumentosGbak("-B", TRotaGbak::Servico, &comPorta, "/srv/DADOS.FDB", "/b/DADOS.FBK"),
            (Args{"-B", "-SE", "loja-srv/3051:service_mgr", "/srv/DADOS.FDB", "/b/DADOS.FBK"}));
  EXPECT_EQ(ArgumentosGbak("-R", TRotaGbak::Servico, &comPorta, "/srv/NOVO.FDB", "/b/DADOS.FBK"),
            (Args{"-R", "-SE", "loja-srv/3051:service_mgr", "/b/DADOS.FBK", "/srv/NOVO.FDB"}));
  // On the network route no port is shown, and the database path gets the "server:" prefix.
  EXPECT_EQ(ArgumentosGbak("-B", TRotaGbak::Rede, &semPorta, "/srv/DADOS.FDB", "/b/DADOS.FBK"),
            (Args{"-B", "loja-srv:/srv/DADOS.FDB", "/b/DADOS.FBK"}));
  EXPECT_EQ(ArgumentosGbak("-R", TRotaGbak::Rede, &semPorta, "/srv/NOVO.FDB", "/b/DADOS.FBK"),
            (Args{"-R", "/b/DADOS.FBK", "loja-srv:/srv/NOVO.FDB"}));
  // The file route needs no connection and passes both paths as given.
  EXPECT_EQ(ArgumentosGbak("-B", TRotaGbak::Arquivo, nullptr, "/srv/DADOS.FDB", "/b/DADOS.FBK"),
            (Args{"-B", "/srv/DADOS.FDB", "/b/DADOS.FBK"}));
}

}  // namespace
