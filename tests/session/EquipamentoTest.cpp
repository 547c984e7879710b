/*
 * Tests how the session registers this computer in CONFIG_EQUIPAMENTO and CONFIG_EQUIPAMENTO_PC,
 * and how the auxiliary module looks computers up. DadosEquipamento needs ConDADOS connected, so
 * most tests call Conecta first. It then creates or updates the rows for this machine's volume
 * serial and sets Servidor from whether the data file exists under the fixture root. The helpers
 * seed other computers and list the ones flagged as server, so the clearing of duplicate server
 * claims can be checked.
 */
#include "session/UnitSession.Equipamento.Data.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/MachineIdentity.h"
#include "runtime/Folders.h"
#include "session/UnitAuxiliar.Data.h"
#include "support/SessionFixture.h"

namespace {

namespace fs = std::filesystem;

class EquipamentoTest : public SessionFixture {
 protected:
  TDataSessionEquipamento& Equipamento() { return Session.Equipamento(); }
  TEquipamentoPC& Equipto() { return Session.Equipamento().EquiptoPC; }

  // Running any statement leaves ConDADOS connected, which registration requires.
  void Conecta() { Session.ConDADOS.Execute("SELECT 1 FROM RDB$DATABASE"); }

  // Whether this computer finds the data database where the product keeps it.
  void BaseComDados(bool presente) const {
    // A DADOS.FDB file at this path makes this computer the server.
    const std::string base = Program.Root() + "Tirsel/Mercatil/Base/";
    fs::create_directories(base);
    if (presente)
      WriteFileText(base + "DADOS.FDB", "");
    else
      fs::remove(base + "DADOS.FDB");
  }

  // Adds another computer with the given id, server flag and volume. Its name and IPv4 derive from
  // the id, so id 8 gives PC8 and 10.0.0.8.
  void OutroComputador(int id, int servidor, const std::string& volume) const {
    const std::string sid = std::to_string(id);
    Dados.Run("INSERT INTO CONFIG_EQUIPAMENTO (ID_CONFIGEQUIP,TP_EQUIPAMENTO,DESCRICAO,ATIVO) VALUES (" + sid +
              ",1,'PC" + sid + "',1);"
              "INSERT INTO CONFIG_EQUIPAMENTO_PC (ID_CONFIGEQUIP,SERVIDOR,PC_NOME,PC_CODIGO,PC_IPV4) VALUES (" +
              sid + "," + std::to_string(servidor) + ",'PC" + sid + "','" + volume + "','10.0.0." + sid + "');");
  }

  // Ids of the computers flagged SERVIDOR = 1, in ascending order and joined by commas; empty text
  // when there are none.
  std::string Servidores() const {
    std::string ids;
    for (const auto& row : Dados.Query("SELECT ID_CONFIGEQUIP FROM CONFIG_EQUIPAMENTO_PC WHERE SERVIDOR = 1 "
                                       "ORDER BY ID_CONFIGEQUIP"))
      ids += (ids.empty() ? "" : ",") + row[0];
    return ids;
  }
};

TEST_F(EquipamentoTest, TheFirstRegistrationWritesOneRowInEachTableUnderOneNewIdentifier) {
  for (const bool servidor : {true, false}) {
    SCOPED_TRACE(servidor ? "server" : "not the server");
    // Both tables are emptied so that each round is a first registration.
    Dados.Run("DELETE FROM CONFIG_EQUIPAMENTO_PC; DELETE FROM CONFIG_EQUIPAMENTO;");
    BaseComDados(servidor);
    Conecta();

    ASSERT_TRUE(Equipamento().DadosEquipamento());

    // GEN_ID with step 0 reads the generator's current value without advancing it. That value must
    // be the id shared by the rows in both tables.
    const std::string id = Dados.Value("SELECT GEN_ID(GEN_ID_CONFIGEQUIP, 0) FROM RDB$DATABASE");
    EXPECT_EQ(std::to_string(Equipto().IdEquipamento), id);
    EXPECT_EQ(Dados.Query("SELECT ID_CONFIGEQUIP, TP_EQUIPAMENTO, DESCRICAO, ATIVO FROM CONFIG_EQUIPAMENTO"),
              (Rows{{id, "1", NomeMaquina(), "1"}}));
    EXPECT_EQ(Dados.Query("SELECT ID_CONFIGEQUIP, SERVIDOR, PC_NOME, PC_CODIGO, PC_IPV4 FROM CONFIG_EQUIPAMENTO_PC"),
              (Rows{{id, servidor ? "1" : "0", NomeMaquina(), SerialVolume(PastaExec()), IPv4Maquina()}}));
    EXPECT_EQ(Equipto().Servidor, servidor);
  }
  const std::string log = Log();
  for (const char* line :
       {"-Cria novo registro para o equipamento;", "Servidor = Sim;", "Servidor = Não;",
        "DataSessionEquipamento.RegistroEquipamento = Sim;", "DataSessionEquipamento.DadosEquipamento = Sim;",
        "DataSessionEquipamento.DadosEquipamento;"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  EXPECT_NE(log.find(": Volume = " + SerialVolume(PastaExec()) + ";\r\n"), std::string::npos);
}

TEST_F(EquipamentoTest, ALaterRegistrationUpdatesTheSameRowWithTheNewNameQuotesIncluded) {
  Conecta();
  ASSERT_TRUE(Equipamento().DadosEquipamento());
  const int id = Equipto().IdEquipamento;

  // A name with a quote checks that the update stores it as text in both tables, under the same
  // id.
  Equipto().Nome = "Caixa D'Ávila";
  Equipto().IPv4 = "192.168.7.20";
  ASSERT_TRUE(Equipamento().RegistroEquipamento());

  EXPECT_EQ(Equipto().IdEquipamento, id);
  EXPECT_EQ(Dados.Query("SELECT ID_CONFIGEQUIP, DESCRICAO FROM CONFIG_EQUIPAMENTO"),
            (Rows{{std::to_string(id), "Caixa D'Ávila"}}));
  EXPECT_EQ(Dados.Query("SELECT ID_CONFIGEQUIP, PC_NOME, PC_IPV4 FROM CONFIG_EQUIPAMENTO_PC"),
            (Rows{{std::to_string(id), "Caixa D'Ávila", "192.168.7.20"}}));
  EXPECT_NE(Log().find("-Atualiza registro do equipamento;\r\n"), std::string::npos);
}

TEST_F(EquipamentoTest, AnotherVolumeIsRegisteredAsAnotherComputer) {
  Conecta();
  ASSERT_TRUE(Equipamento().DadosEquipamento());
  const int primeiro = Equipto().IdEquipamento;
  // Changing the volume makes the next registration miss the existing row and create a second one.
  Equipto().Volume = "0BADC0DE";
  ASSERT_TRUE(Equipamento().RegistroEquipamento());
  EXPECT_NE(Equipto().IdEquipamento, primeiro);
  EXPECT_EQ(Dados.Value("SELECT COUNT(*) FROM CONFIG_EQUIPAMENTO_PC"), "2");
}

TEST_F(EquipamentoTest, OnlyTwoOrMoreServerClaimsAreCleared) {
  struct Case {
    int outrosServidores;
    bool esteServidor;
    std::string servidoresDepois;  // "E" stands for this computer
  };
  // Traced cases. With two other servers and this one a server, only this computer keeps the flag.
  // With two other servers and this one not a server, every claim is cleared. With one other
  // server, computer 3 keeps its flag.
  for (const Case& c : {Case{2, true, "E"}, Case{2, false, ""}, Case{1, false, "3"}}) {
    SCOPED_TRACE(std::to_string(c.outrosServidores) + (c.esteServidor ? " + this server" : ""));
    Dados.Run("DELETE FROM CONFIG_EQUIPAMENTO_PC; DELETE FROM CONFIG_EQUIPAMENTO;"
              "SET GENERATOR GEN_ID_CONFIGEQUIP TO 100;");
    OutroComputador(3, 1, "00000003");
    // Computer 8 claims server only when the case asks for two other servers.
    OutroComputador(8, c.outrosServidores > 1 ? 1 : 0, "00000008");
    BaseComDados(c.esteServidor);
    Conecta();

    ASSERT_TRUE(Equipamento().DadosEquipamento());

    std::string esperado = c.servidoresDepois;
    if (esperado == "E") esperado = std::to_string(Equipto().IdEquipamento);
    EXPECT_EQ(Servidores(), esperado);
  }
}

TEST_F(EquipamentoTest, WithoutAnOpenConnectionNothingIsRegistered) {
  // Without Conecta nothing is written, the id stays 0 and the connection stays closed.
  EXPECT_FALSE(Equipamento().DadosEquipamento());
  EXPECT_EQ(Equipto().IdEquipamento, 0);
  EXPECT_FALSE(Session.ConDADOS.Connected());
  const std::string log = Log();
  EXPECT_NE(log.find("-Sem conexão ao banco de dados;"), std::string::npos);
  EXPECT_EQ(log.find("DataSessionEquipamento.DadosEquipamento = Sim;"), std::string::npos);
  EXPECT_EQ(Dados.Value("SELECT COUNT(*) FROM CONFIG_EQUIPAMENTO"), "0");
}

TEST_F(EquipamentoTest, TheLookupsFindTheServerWithTheHighestIdentifierAndComputersByVolume) {
  TDataAuxiliar& aux = Session.Aux();
  // With no computers registered, both lookups give 0.
  EXPECT_EQ(aux.IdEquipamentoPCServidor(), 0);
  EXPECT_EQ(aux.EquipamentoPCCentral().IdEquipamento, 0);

  OutroComputador(3, 1, "00000003");
  OutroComputador(5, 0, "0000000A");
  OutroComputador(8, 1, "00000008");

  // Of the servers 3 and 8, the higher id wins.
  EXPECT_EQ(aux.IdEquipamentoPCServidor(), 8);
  EXPECT_EQ(aux.IdEquipamentoPCFromVolume("0000000A"), 5);
  EXPECT_EQ(aux.IdEquipamentoPCFromVolume("0000000B"), 0);
  // A volume containing quotes matches nothing.
  EXPECT_EQ(aux.IdEquipamentoPCFromVolume("x' OR '1'='1"), 0);

  const TEquipamentoPC central = aux.EquipamentoPCCentral();
  EXPECT_EQ(central.IdEquipamento, 8);
  EXPECT_TRUE(central.Servidor);
  EXPECT_EQ(central.Nome, "PC8");
  EXPECT_EQ(central.Volume, "00000008");
  EXPECT_EQ(central.IPv4, "10.0.0.8");

  TEquipamentoPC passado;
  passado.Nome = "como veio";
  // An unknown id leaves the passed record's fields as they were.
  aux.EquipamentoPCFromId(42, passado);
  EXPECT_EQ(passado.Nome, "como veio");
  EXPECT_EQ(passado.IdEquipamento, 0);

  EXPECT_NE(Log().find("EquipamentoPCCentral:"), std::string::npos);
  EXPECT_NE(Log().find("-FEquipIdent = 8;\r\n"), std::string::npos);
  EXPECT_NE(Log().find("-EquipamentoPCCentral = OK;\r\n"), std::string::npos);
  EXPECT_NE(Log().find(": EquipamentoPCCentral;\r\n"), std::string::npos);
}

}  // namespace
