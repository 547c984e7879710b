#pragma once

#include <string>
#include <vector>

#include "session/db/TConnectionParams.h"

// How gbak reaches a database, chosen from the session's connection to it. On Linux a
// plain path is always the file itself, opened by gbak's embedded engine, which fails
// while a Firebird server has the database open; a served database must be reached
// through its server.
enum class TRotaGbak {
  // The file through gbak's embedded engine: "Protocol=Local", a path in host form
  // (gbak reaches that host itself), or a database no connection of the session names.
  Arquivo,
  // On the computer that serves the database: the server's services manager, whose own
  // process reads the database and writes the file on this disk. As fast as the embedded
  // engine, and the server's attachments stay.
  Servico,
  // From another computer: through the server over the network, the file written here.
  Rede,
};

// conexao: the parameters of the connection that opens that database, or null;
// servidor: this computer holds the served database.
TRotaGbak EscolheRotaGbak(const TConnectionParams* conexao, bool servidor);

// "Server" or "Server/Port" of the connection.
std::string EnderecoServidor(const TConnectionParams& conexao);

// gbak's arguments for a backup (-B) or a restore (-R) of banco (the path as the
// connection names it) to or from arquivo, along the route. conexao may be null only for
// the route Arquivo.
std::vector<std::string> ArgumentosGbak(const std::string& operacao, TRotaGbak rota, const TConnectionParams* conexao,
                                        const std::string& banco, const std::string& arquivo);
