/*
 * Exercises the session's record loaders against the fixture's demo database: the company, user
 * and application loaders, and SessionStart, which runs them one after another. Each test calls a
 * loader and then checks the values it exposes. It also checks the log, where the SQL text and the
 * "= Sim;" result lines show which queries ran. The fixture supplies Session, the Dados database
 * helper, the Program paths and Log().
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/Versao.h"
#include "session/UnitSession.Aplicativo.Data.h"
#include "session/UnitSession.Empresa.Data.h"
#include "session/UnitSession.Equipamento.Data.h"
#include "session/UnitSession.Parametro.Data.h"
#include "session/UnitSession.Usuario.Data.h"
#include "support/SessionFixture.h"

namespace {

namespace fs = std::filesystem;

// Shortcuts to the session's company and user records, so that assertions read as
// Empresa().Nome().
class RegistrosSessaoTest : public SessionFixture {
 protected:
  TDataSessionEmpresa& Empresa() { return Session.Empresa(); }
  TDataSessionUsuario& Usuario() { return Session.Usuario(); }
};

TEST_F(RegistrosSessaoTest, TheCompanyRecordReadsPersonRegistrationMunicipalityAndIssuer) {
  ASSERT_TRUE(Empresa().DadosEmpresa(1));
  EXPECT_EQ(Empresa().IdPessoa(), 1);
  EXPECT_EQ(Empresa().Nome(), "Papelaria Ipê Comércio de Artigos Ltda");
  EXPECT_EQ(Empresa().Fantasia(), "Papelaria Ipê");
  EXPECT_EQ(Empresa().CNPJCPF(), "34.567.891/0001-84");
  EXPECT_EQ(Empresa().IE(), "110.042.490.114");
  EXPECT_EQ(Empresa().CRT(), 1);
  EXPECT_EQ(Empresa().IdEstado(), 35);
  EXPECT_EQ(Empresa().UF(), "SP");
  EXPECT_EQ(Empresa().IdwPessoa(), "demo-3f6c1a2e-papelaria-ipe");
  EXPECT_EQ(Empresa().IdEmpresa(), 1);
  EXPECT_EQ(Empresa().Endereco(), "");

  // The log checks are substring searches, so the padded spacing in each SELECT and the trailing
  // "\r\n" must match the loader's output exactly.
  const std::string log = Log();
  EXPECT_NE(log.find("-FIdPessoa = 1;\r\n"), std::string::npos);
  EXPECT_NE(log.find("SELECT * FROM PESSOAS         WHERE ID_PESSOA = 1;\r\n"), std::string::npos);
  // The city query is a second read after the PESSOAS row, keyed by the municipality code.
  EXPECT_NE(log.find("SELECT * FROM CIDADES         WHERE CMUN = 3550308;\r\n"), std::string::npos);
  EXPECT_NE(log.find("DataSessionEmpresa.DadosEmpresa = Sim;"), std::string::npos);
}

// Loading person 7 after person 1 shows that nothing from the first load survives. The call still
// returns true, every value falls back to zero or empty, and the city lookup runs with CMUN = 0.
TEST_F(RegistrosSessaoTest, AMissingPersonLeavesEveryValueEmptyAndAReloadReplacesTheOldOne) {
  ASSERT_TRUE(Empresa().DadosEmpresa(1));
  ASSERT_TRUE(Empresa().DadosEmpresa(7));
  EXPECT_EQ(Empresa().IdPessoa(), 0);
  EXPECT_EQ(Empresa().Nome(), "");
  EXPECT_EQ(Empresa().UF(), "");
  EXPECT_EQ(Empresa().IdEstado(), 0);
  EXPECT_EQ(Empresa().IdwPessoa(), "");
  EXPECT_EQ(Empresa().IdEmpresa(), 0);
  EXPECT_NE(Log().find("SELECT * FROM CIDADES         WHERE CMUN = 0;\r\n"), std::string::npos);
}

// AtualizaDados re-reads the company that is already loaded, so the direct UPDATE shows up without
// calling DadosEmpresa again.
TEST_F(RegistrosSessaoTest, AtualizaDadosRereadsTheLoadedCompany) {
  ASSERT_TRUE(Empresa().DadosEmpresa(1));
  Dados.Run("UPDATE PESSOAS SET XNOME = 'Papelaria Nova' WHERE ID_PESSOA = 1;");
  EXPECT_TRUE(Empresa().AtualizaDados());
  EXPECT_EQ(Empresa().Nome(), "Papelaria Nova");
  EXPECT_NE(Log().find("DataSessionEmpresa.AtualizaDados = Sim;"), std::string::npos);
}

// In the list form, id 99 has no row, so one record is read and the name follows it. IdEstado and
// IdEmpresa keep the values from the earlier single-id load.
TEST_F(RegistrosSessaoTest, TheListFormLoadsThePeopleAndKeepsTheIssuer) {
  ASSERT_TRUE(Empresa().DadosEmpresa(1));
  ASSERT_TRUE(Empresa().DadosEmpresa(std::vector<int>{2, 99}));
  EXPECT_EQ(Empresa().CdsPessoa.RecordCount(), 1);
  EXPECT_EQ(Empresa().Nome(), "Márcia Conceição D'Ávila");
  EXPECT_EQ(Empresa().IdwPessoa(), "") << "the registration follows the first person read";
  EXPECT_EQ(Empresa().IdEstado(), 35);
  EXPECT_EQ(Empresa().IdEmpresa(), 1) << "issuers are not reloaded";
  const std::string log = Log();
  EXPECT_NE(log.find("-FListIdPessoa = 2, 99;\r\n"), std::string::npos);
  EXPECT_NE(log.find("WHERE ID_PESSOA IN (2, 99);\r\n"), std::string::npos);
}

// A second issuer, 4, is added. Only MatrizBancoUnico = "1" lists both issuers as "1, 4". The
// cases run in order and a written parameter stays for the next case, so the absent case has to
// come first.
TEST_F(RegistrosSessaoTest, IdEmpresaListaNamesEveryIssuerOnlyInASharedDatabase) {
  Dados.Run("INSERT INTO EMITENTES (ID_PESSOA) VALUES (4);");
  ASSERT_TRUE(Empresa().DadosEmpresa(1));
  struct Case {
    const char* matrizBancoUnico;
    const char* lista;
  };
  for (const Case& c : {Case{nullptr, "1"}, Case{"1", "1, 4"}, Case{"0", "1"}, Case{"2", "1"}}) {
    SCOPED_TRACE(c.matrizBancoUnico ? c.matrizBancoUnico : "absent");
    if (c.matrizBancoUnico) Session.Parametros().GravaParametro("MatrizBancoUnico", c.matrizBancoUnico);
    EXPECT_EQ(Empresa().IdEmpresaLista(), c.lista);
  }
}

// DadosUsuario finds the user row by person id and then reads that person. Id 0 still returns true
// and clears every value.
TEST_F(RegistrosSessaoTest, TheUserRecordReadsTheUsersPersonAndTheServiceRunsAsNobody) {
  ASSERT_TRUE(Usuario().DadosUsuario(2));
  EXPECT_EQ(Usuario().IdUsuario(), 2);
  EXPECT_EQ(Usuario().IdPessoa(), 2);
  EXPECT_EQ(Usuario().Nome(), "Márcia Conceição D'Ávila");
  EXPECT_EQ(Usuario().CNPJCPF(), "529.982.247-25");
  EXPECT_EQ(Usuario().IdEstado(), 35);
  EXPECT_NE(Log().find("SELECT * FROM USUARIOS        WHERE ID_PESSOA = 2;\r\n"), std::string::npos);

  ASSERT_TRUE(Usuario().DadosUsuario(0));
  EXPECT_EQ(Usuario().IdUsuario(), 0);
  EXPECT_EQ(Usuario().IdPessoa(), 0);
  EXPECT_EQ(Usuario().Nome(), "");
}

// The link puts the test binary in Program.Path() under the expected executable name, so
// DadosAplicativo reports that name and folder and reads the version marker from the binary
// itself.
TEST_F(RegistrosSessaoTest, TheApplicationRecordNamesTheExecutableItsFolderAndVersionDigits) {
  // Our own test program stands in for the service: it carries the same version marker.
  fs::create_symlink(fs::read_symlink("/proc/self/exe"), Program.Path() + "TirselSvcBackup");
  TDataSessionAplicativo& aplicativo = Session.Aplicativo();
  ASSERT_TRUE(aplicativo.DadosAplicativo());
  std::string digitos = VersaoCompilada();
  // The expected version is the compiled one with its dots removed; for example "1.2.3" becomes
  // "123".
  std::erase(digitos, '.');
  EXPECT_EQ(aplicativo.Executavel.Nome, "TirselSvcBackup");
  EXPECT_EQ(aplicativo.Executavel.Caminho, Program.Path());
  EXPECT_EQ(aplicativo.Executavel.Versao, digitos);
  const std::string log = Log();
  EXPECT_NE(log.find(": Nome = TirselSvcBackup;\r\n"), std::string::npos);
  EXPECT_NE(log.find(": Caminho = " + Program.Path() + ";\r\n"), std::string::npos);
  EXPECT_NE(log.find(": Versao = " + digitos + ";\r\n"), std::string::npos);
}

// SessionStart runs the parameter, equipment, application, company and user loaders in that order,
// and the log must show them in that order.
TEST_F(RegistrosSessaoTest, SessionStartRunsEveryLoaderInOrderOnTheDemoShop) {
  ASSERT_TRUE(Session.SessionStart());

  EXPECT_GT(Session.Equipamento().EquiptoPC.IdEquipamento, 0);
  // The equipment loader registers this computer as one row.
  EXPECT_EQ(Dados.Value("SELECT COUNT(*) FROM CONFIG_EQUIPAMENTO_PC"), "1");
  EXPECT_EQ(Session.Aplicativo().Executavel.Nome, "TirselSvcBackup");
  EXPECT_EQ(Empresa().Nome(), "Papelaria Ipê Comércio de Artigos Ltda");
  EXPECT_EQ(Empresa().IdEmpresa(), 1);
  EXPECT_EQ(Usuario().IdUsuario(), 0);

  const std::string log = Log();
  // Each search starts where the previous line was found, so a line logged out of order is not
  // found and fails the assertion.
  std::size_t at = 0;
  for (const char* line :
       {"DataSession.SessionStart:", "DataSessionParametro.DadosParametros = Sim;",
        "DataSessionEquipamento.DadosEquipamento = Sim;", "DataSessionAplicativo.DadosAplicativo = Sim;",
        "-FIdPessoa = 1;", "DataSessionEmpresa.DadosEmpresa = Sim;", "-FIdPessoa = 0;",
        "DataSessionUsuario.DadosUsuario = Sim;", "DataSession.SessionStart;"}) {
    const std::size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << " (in order)";
    at = found;
  }

  // A second run must find the registered computer and must not insert another row.
  ASSERT_TRUE(Session.SessionStart()) << "a second tick finds the computer registered";
  EXPECT_EQ(Dados.Value("SELECT COUNT(*) FROM CONFIG_EQUIPAMENTO_PC"), "1");
}

}  // namespace
