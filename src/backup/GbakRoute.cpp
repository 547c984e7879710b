/*
 * Picks how gbak reaches a database from the connection's Protocol and Database values and from
 * whether this computer serves it. It then builds gbak's argument list for that route, with the
 * server address written as "Server/Port".
 */
#include "backup/GbakRoute.h"

#include <strings.h>

#include "backup/BackupNames.h"

TRotaGbak EscolheRotaGbak(const TConnectionParams* conexao, bool servidor) {
  // strcasecmp lets "tcpip" count too; any other protocol, or no connection at all, takes the file
  // route.
  if (!conexao || strcasecmp(conexao->Value("Protocol").c_str(), "TCPIP") != 0) return TRotaGbak::Arquivo;
  if (!LocalDatabasePath(conexao->Value("Database")).empty()) return TRotaGbak::Arquivo;
  return servidor ? TRotaGbak::Servico : TRotaGbak::Rede;
}

std::string EnderecoServidor(const TConnectionParams& conexao) {
  const std::string porta = conexao.Value("Port");
  // Server "srv" with Port "3051" gives "srv/3051"; an empty port gives "srv".
  return conexao.Value("Server") + (porta.empty() ? "" : "/" + porta);
}

std::vector<std::string> ArgumentosGbak(const std::string& operacao, TRotaGbak rota, const TConnectionParams* conexao,
                                        const std::string& banco, const std::string& arquivo) {
  // Any operation other than "-B" gets the restore order, with the file before the database.
  const bool backup = operacao == "-B";
  switch (rota) {
    case TRotaGbak::Servico: {
      // The services manager takes the database and the file as the server sees them.
      const std::string servico = EnderecoServidor(*conexao) + ":service_mgr";
      // For Server "srv" and Port "3050" this gives {"-B", "-SE", "srv/3050:service_mgr", banco,
      // arquivo}.
      return backup ? std::vector<std::string>{operacao, "-SE", servico, banco, arquivo}
                    : std::vector<std::string>{operacao, "-SE", servico, arquivo, banco};
    }
    case TRotaGbak::Rede: {
      const std::string remoto = EnderecoServidor(*conexao) + ":" + banco;
      return backup ? std::vector<std::string>{operacao, remoto, arquivo}
                    : std::vector<std::string>{operacao, arquivo, remoto};
    }
    case TRotaGbak::Arquivo:
    default:
      return backup ? std::vector<std::string>{operacao, banco, arquivo}
                    : std::vector<std::string>{operacao, arquivo, banco};
  }
}
