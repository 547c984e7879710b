/*
 * Exercises the session's auxiliary lookups against the fixture's demo database. Each test seeds
 * rows through Dados, calls one Aux() method, and checks the result along with what is left in the
 * tables and the log. Lookups of people, operations, installed files and markers give empty text,
 * zero or an untouched record when nothing matches. CaminhoExecWinRAR and InternetOK read and
 * write parameters through Session.Parametros(). A test that changes a parameter behind the
 * session therefore closes the cached row set or writes through GravaParametro first. FonesTest
 * adds telephones to person 1 and reads them back, filtered by kind, by function and through an
 * operation.
 */
#include "session/UnitAuxiliar.Data.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/Clock.h"
#include "platform/NetworkStatus.h"
#include "session/UnitSession.Parametro.Data.h"
#include "support/SessionFixture.h"

namespace {

namespace fs = std::filesystem;

class AuxiliarTest : public SessionFixture {
 protected:
  // Shortcut to the session's auxiliary data module, the object every test in this file calls.
  TDataAuxiliar& Aux() { return Session.Aux(); }
  // Reads VALOR straight from the table, bypassing the session's parameter cache. It gives
  // "<absent>" when no row has the name, so a missing parameter can be told apart from an empty
  // one.
  std::string Parametro(const std::string& nome) const {
    const Rows rows = Dados.Query("SELECT VALOR FROM CONFIG_PARAMETRO WHERE PARAMETRO = '" + nome + "'");
    return rows.empty() ? "<absent>" : rows.front().front();
  }
};

// Person 99 is not in the demo data and person 2 has no token. Both give empty text rather than
// failing.
TEST_F(AuxiliarTest, RazaoFromIdAndTheWebTokenReadThePersonOrGiveEmptyText) {
  EXPECT_EQ(Aux().RazaoFromId(1), "Papelaria Ipê Comércio de Artigos Ltda");
  EXPECT_EQ(Aux().RazaoFromId(99), "");
  EXPECT_EQ(Aux().ApiWebTokenFromPessoa(1), "demo-3f6c1a2e-papelaria-ipe");
  EXPECT_EQ(Aux().ApiWebTokenFromPessoa(2), "");
}

// The addresses as the database gives them (the table has nothing to order them by), of
// this person only, and an address of blanks is no recipient.
TEST_F(AuxiliarTest, PessoaFromIdFillsThePersonWithItsAddressesOrLeavesTheRecordAsPassed) {
  // Five rows are seeded: one padded with spaces, which must come back trimmed; one of blanks and
  // one NULL, which must be dropped; one of person 2, which must not appear in person 1's list;
  // and a second real address.
  Dados.Run("DELETE FROM PESSOA_EMAILS;\n"
            "INSERT INTO PESSOA_EMAILS (ID_PESSOA, EMAIL) VALUES (1, ' loja@loja.example ');\n"
            "INSERT INTO PESSOA_EMAILS (ID_PESSOA, EMAIL) VALUES (1, '   ');\n"
            "INSERT INTO PESSOA_EMAILS (ID_PESSOA, EMAIL) VALUES (2, 'marcia@loja.example');\n"
            "INSERT INTO PESSOA_EMAILS (ID_PESSOA, EMAIL) VALUES (1, NULL);\n"
            "INSERT INTO PESSOA_EMAILS (ID_PESSOA, EMAIL) VALUES (1, 'socio@loja.example');");
  TPessoa empresa;
  // A preset address shows that the list is replaced, not appended to.
  empresa.Emails = {"antigo@loja.example"};
  Aux().PessoaFromId(1, empresa);
  EXPECT_EQ(empresa.Id, 1);
  EXPECT_EQ(empresa.Nome, "Papelaria Ipê Comércio de Artigos Ltda");
  EXPECT_EQ(empresa.Fantasia, "Papelaria Ipê");
  EXPECT_EQ(empresa.CNPJCPF, "34.567.891/0001-84");
  EXPECT_EQ(empresa.IE, "110.042.490.114");
  EXPECT_EQ(empresa.Emails, (std::vector<std::string>{"loja@loja.example", "socio@loja.example"}));

  // Person 99 has no row, so the record passed in keeps its name and addresses, and its Id reads
  // 0.
  TPessoa ninguem;
  ninguem.Nome = "como veio";
  ninguem.Emails = {"como@veio.example"};
  Aux().PessoaFromId(99, ninguem);
  EXPECT_EQ(ninguem.Id, 0);
  EXPECT_EQ(ninguem.Nome, "como veio");
  EXPECT_EQ(ninguem.Emails, std::vector<std::string>{"como@veio.example"});
}

// Skipped when the tool exists at the system path, because the cases below expect only the two
// paths they create to exist.
TEST_F(AuxiliarTest, CaminhoExecWinRARKeepsAWorkingPathAndRepairsAMissingOne) {
  const std::string sistema = "/usr/local/bin/TirselRar";
  if (fs::exists(sistema)) GTEST_SKIP() << sistema << " is installed on this computer";
  // padrao is the tool in the program folder; operador is a path configured by the operator,
  // created under the fixture's root.
  const std::string padrao = Program.Path() + "TirselRar";
  const std::string operador = Program.Root() + "ferramentas/rar-do-operador";
  fs::create_directories(Program.Root() + "ferramentas");

  struct Case {
    const char* nome;
    const char* configurado;  // nullptr: the parameter does not exist yet
    bool operadorExiste;
    bool padraoExiste;
    std::string resultado;
  };
  // The cases are traced in order. With no parameter, the program-folder path is chosen and stored
  // even though it is missing. A configured path that exists is kept. A configured path that is
  // gone is replaced by the program folder's copy when that exists, and otherwise is kept as
  // configured.
  for (const Case& c : {
           Case{"first use, nothing installed", nullptr, false, false, padrao},
           Case{"the operator's path exists", "operador", true, true, operador},
           Case{"the operator's path is gone, the program folder has it", "operador", false, true, padrao},
           Case{"nothing installed anywhere", "operador", false, false, operador},
       }) {
    SCOPED_TRACE(c.nome);
    // The row is deleted in the table itself, so the parameters' cached row set is closed as well;
    // otherwise the session would still see the previous case's value.
    Dados.Run("DELETE FROM CONFIG_PARAMETRO WHERE PARAMETRO = 'BackupExecRAR';");
    Session.Parametros().CdsParametro.Close();
    if (c.configurado) Session.Parametros().GravaParametro("BackupExecRAR", operador);
    // Both files are removed before each case so that files left by the previous case don't count.
    fs::remove(operador);
    fs::remove(padrao);
    if (c.operadorExiste) WriteFileText(operador, "");
    if (c.padraoExiste) WriteFileText(padrao, "");

    // The chosen path must be returned, written back as the parameter and logged, in every case.
    EXPECT_EQ(Aux().CaminhoExecWinRAR(), c.resultado);
    EXPECT_EQ(Parametro("BackupExecRAR"), c.resultado);
    EXPECT_NE(Log().find("-Local WinRAR = " + c.resultado + ";\r\n"), std::string::npos);
  }
}

TEST_F(AuxiliarTest, InternetOKAsksTheSystemOnlyWhenTheSwitchIsOne) {
  // The expected result is whatever the platform check reports, so the test passes with or without
  // a network.
  const bool sistema = ConexaoInternetDisponivel();
  EXPECT_EQ(Aux().InternetOK(true), sistema);
  // The first call creates the missing VerificaInternet with 1, which turns the check on.
  EXPECT_EQ(Parametro("VerificaInternet"), "1");
  // The warning is logged exactly when there is no connection.
  EXPECT_EQ(Log().find("-Verifique a conexão de internet.") != std::string::npos, !sistema);

  // Any stored value other than "1", including a non-number, turns the check off, and InternetOK
  // then answers true.
  for (const char* desligado : {"0", "2", "sim"}) {
    Session.Parametros().GravaParametro("VerificaInternet", desligado);
    EXPECT_TRUE(Aux().InternetOK(true)) << desligado;
  }
}

TEST_F(AuxiliarTest, RegistroFindsAMarkerAndWritesItWhenAsked) {
  // Registro answers whether the marker already existed before the call, and with true it also
  // adds a row. So the first write answers false, the second answers true, and two rows remain for
  // the same marker. With false nothing is written.
  EXPECT_FALSE(Aux().Registro("BACKUP007", false));
  EXPECT_EQ(Dados.Value("SELECT COUNT(*) FROM SISTEMA_REGISTRO"), "0");
  EXPECT_FALSE(Aux().Registro("BACKUP007", true));
  EXPECT_TRUE(Aux().Registro("BACKUP007", true));
  EXPECT_EQ(Dados.Value("SELECT COUNT(*) FROM SISTEMA_REGISTRO WHERE REGISTRO = 'BACKUP007'"), "2");
  // A quote in the marker is stored and matched as plain text: written once, then found.
  EXPECT_FALSE(Aux().Registro("O'Brien", true));
  EXPECT_TRUE(Aux().Registro("O'Brien", false));
}

TEST_F(AuxiliarTest, ArquivoFromNomeReadsTheInstalledFileAndDatesAMissingMomentNow) {
  const TDateTime agora = EncodeDateTime(2024, 1, 31, 9, 30, 5, 250);
  // The clock is fixed so that a file without DATAHORA can be checked against an exact moment.
  ScopedClock clock([&] { return agora; });
  // Caixa is inserted without DATAHORA, so its time must come from the fixed clock.
  Dados.Run(
      "INSERT INTO SISTEMA_ARQUIVOS (ARQUIVO, DIRETORIO, VERSAO, DATAHORA) "
      "VALUES ('Mercatil', '/opt/tirsel/', '2.4.0.7', '2023-05-14 10:00:00');"
      "INSERT INTO SISTEMA_ARQUIVOS (ARQUIVO, DIRETORIO, VERSAO) VALUES ('Caixa', '/opt/tirsel/', '1.0.0.1');");

  const TArquivo mercatil = Aux().ArquivoFromNome("Mercatil");
  EXPECT_EQ(mercatil.Nome, "Mercatil");
  EXPECT_EQ(mercatil.Caminho, "/opt/tirsel/");
  EXPECT_EQ(mercatil.Versao, "2.4.0.7");
  EXPECT_DOUBLE_EQ(mercatil.DataHora, EncodeDateTime(2023, 5, 14, 10, 0, 0, 0));
  EXPECT_DOUBLE_EQ(Aux().ArquivoFromNome("Caixa").DataHora, agora);
  // A name containing quotes matches no row and gives an empty record with DataHora 0.
  const TArquivo ausente = Aux().ArquivoFromNome("Nada' OR ''='");
  EXPECT_EQ(ausente.Nome, "");
  EXPECT_EQ(ausente.DataHora, 0);
}

TEST_F(AuxiliarTest, TheOperationLookupsReadTheirColumnOrGiveZero) {
  // Operation 10 fills every column; operation 11 exists with all of them NULL; operations 99, 0
  // and -10 don't exist. Each lookup gives 0 for a NULL column or a missing row.
  Dados.Run("INSERT INTO OPERACAO (ID_OPERACAO, ID_EMITENTE, ID_USUARIO, ID_PARTICIPANTE) VALUES (10, 1, 2, 5);"
            "INSERT INTO OPERACAO (ID_OPERACAO) VALUES (11);");
  struct Case {
    int operacao, empresa, usuario, vendedor, pessoa;
  };
  // For operation 10 the vendor lookup gives 2, the same as ID_USUARIO, while the person comes
  // from ID_PARTICIPANTE and gives 5.
  for (const Case& c : {Case{10, 1, 2, 2, 5}, Case{11, 0, 0, 0, 0}, Case{99, 0, 0, 0, 0}, Case{0, 0, 0, 0, 0},
                        Case{-10, 0, 0, 0, 0}}) {
    SCOPED_TRACE(c.operacao);
    EXPECT_EQ(Aux().IdEmpresaFromOperacao(c.operacao), c.empresa);
    EXPECT_EQ(Aux().IdUsuarioFromOperacao(c.operacao), c.usuario);
    EXPECT_EQ(Aux().IdVendedorFromOperacao(c.operacao), c.vendedor);
    EXPECT_EQ(Aux().IdPessoaFromOperacao(c.operacao), c.pessoa);
  }
}

class FonesTest : public AuxiliarTest {
 protected:
  void SetUp() override {
    // The demo shop's person 1 has a landline (kind 0, function 000, ORDEM 1) and a
    // WhatsApp number (kind 3, function 002, ORDEM 2); these add one of every kind, one
    // for support and WhatsApp, and an eight-digit number that takes the default codes.
    Dados.Run(
        "INSERT INTO PESSOA_FONES (ID_PESFONE, ID_PESSOA, TIPOF, FUNCAO, REFERENCIA, NUMERO, ORDEM) "
        "VALUES (3, 1, -1, '002;003', 'Gerente', '(11) 9 9999-0000', 0);"
        "INSERT INTO PESSOA_FONES (ID_PESFONE, ID_PESSOA, TIPOF, FUNCAO, REFERENCIA, NUMERO, ORDEM) "
        "VALUES (4, 1, 1, '003', 'Suporte', '8765-4321', 3);"
        "INSERT INTO PESSOA_FONES (ID_PESFONE, ID_PESSOA, TIPOF, FUNCAO, REFERENCIA, NUMERO, ORDEM) "
        "VALUES (5, 2, 3, '002', 'Márcia', '(11) 91234-5678', 1);");
    // Loads the session parameters before each test; the default codes that complete the
    // eight-digit number come from the session.
    ASSERT_TRUE(Session.Parametros().DadosParametros());
  }

  // Reduces a result to its ID_PESFONE values so that order and membership are compared in one
  // check.
  static std::vector<int> Ids(const TPesFones& fones) {
    std::vector<int> ids;
    for (const TPesFone& fone : fones) ids.push_back(fone.IdPesFone);
    return ids;
  }
};

TEST_F(FonesTest, EveryTelephoneOfThePersonComesInOrderNormalisedForWhatsapp) {
  TPesFones fones;
  Aux().FonesFromPessoa(1, fones, std::set<TFoneTipo>{});
  // The order follows ORDEM: 3 has ORDEM 0, then the demo's 1 and 2, then 4 with ORDEM 3.
  ASSERT_EQ(Ids(fones), (std::vector<int>{3, 1, 2, 4}));
  EXPECT_EQ(fones[0].IdPessoa, 1);
  EXPECT_EQ(fones[0].Descricao, "Gerente");
  EXPECT_EQ(fones[0].NumeroOrigem, "(11) 9 9999-0000");
  // Worked example: "(11) 9 9999-0000" loses its punctuation and gains a leading 55, giving
  // 551199990000. The typed text stays in NumeroOrigem.
  EXPECT_EQ(fones[0].Numero, "551199990000");
  EXPECT_EQ(fones[1].Numero, "551134567890");
  // 8765-4321 carries neither code, so 55 and 61 are both prefixed to 87654321.
  EXPECT_EQ(fones[3].Numero, "556187654321") << "the session's default country and area codes";
  EXPECT_NE(Log().find("-FConsultaSQL = SELECT * FROM PESSOA_FONES WHERE (ID_PESFONE IS NOT NULL) AND "
                       "(ID_PESSOA = 1) ORDER BY ORDEM; ;\r\n"),
            std::string::npos);

  TPesFones nenhum;
  // Person 0 gives an empty list.
  Aux().FonesFromPessoa(0, nenhum, std::set<TFoneTipo>{});
  EXPECT_TRUE(nenhum.empty());
}

TEST_F(FonesTest, KindsSelectTheirTelephonesAndThoseOfEveryKind) {
  TPesFones fones;
  // Kind -1 counts as every kind, so telephone 3 joins 2 (kind 3) and 4 (kind 1), while the
  // landline 1 (kind 0) is left out.
  Aux().FonesFromPessoa(1, fones, {fontipWhatsapp, fontipCelular});
  EXPECT_EQ(Ids(fones), (std::vector<int>{3, 2, 4}));
  EXPECT_NE(Log().find("AND ( (TIPOF = -1) OR (TIPOF = 1) OR (TIPOF = 3) ) ORDER BY ORDEM; ;"), std::string::npos);
}

TEST_F(FonesTest, FunctionsCombineWithTheChosenCondition) {
  struct Case {
    TFuncaoCondicao condicao;
    std::vector<int> ids;
  };
  // FUNCAO is matched by substring. With AND, only telephone 3 has both 002 and 003. With OR,
  // telephones 2 (002) and 4 (003) join it.
  for (const Case& c : {Case{fcoAND, {3}}, Case{fcoOR, {3, 2, 4}}}) {
    SCOPED_TRACE(FuncaoCondicaoToString(c.condicao));
    TPesFones fones;
    Aux().FonesFromPessoa(1, fones, {fonfunWhatsapp, fonfunWhatsappSuporte}, c.condicao);
    EXPECT_EQ(Ids(fones), c.ids);
  }
  // The log keeps the condition of the last call and the AND form of the clause from the first
  // call.
  const std::string log = Log();
  EXPECT_NE(log.find("-FFuncaoCondicao = OR;"), std::string::npos);
  EXPECT_NE(log.find("AND ( (FUNCAO LIKE '%002%')  AND (FUNCAO LIKE '%003%') ) ORDER BY ORDEM; ;"),
            std::string::npos);
}

TEST_F(FonesTest, AnOperationGivesItsPersonsTelephonesOrTheNumberTypedIntoIt) {
  // Only operation 21, with participant 0 and a typed number, gives a typed telephone. Operation
  // 22 (participant NULL, eight-digit number), operation 23 (NULL number), 99 and 0 all give none.
  Dados.Run("INSERT INTO OPERACAO (ID_OPERACAO, ID_PARTICIPANTE) VALUES (20, 2);"
            "INSERT INTO OPERACAO (ID_OPERACAO, ID_PARTICIPANTE) VALUES (21, 0);"
            "INSERT INTO OPERACAO_PARTICIPANTE (ID_OPERACAO, FONE) VALUES (21, '(61) 9 8765-4321');"
            "INSERT INTO OPERACAO (ID_OPERACAO) VALUES (22);"
            "INSERT INTO OPERACAO_PARTICIPANTE (ID_OPERACAO, FONE) VALUES (22, '8765-4321');"
            "INSERT INTO OPERACAO (ID_OPERACAO) VALUES (23);"
            "INSERT INTO OPERACAO_PARTICIPANTE (ID_OPERACAO, FONE) VALUES (23, NULL);");

  TPesFones pessoa;
  Aux().FonesFromOperacaoPessoa(20, pessoa, {fonfunWhatsapp}, fcoOR);
  EXPECT_EQ(Ids(pessoa), (std::vector<int>{5}));

  TPesFones digitado;
  Aux().FonesFromOperacaoPessoa(21, digitado, std::set<TFoneTipo>{});
  // The typed number has no row behind it, so the ids and description are empty and only the
  // normalised number is filled.
  ASSERT_EQ(digitado.size(), 1u);
  EXPECT_EQ(digitado[0].IdPesFone, 0);
  EXPECT_EQ(digitado[0].IdPessoa, 0);
  EXPECT_EQ(digitado[0].Descricao, "");
  EXPECT_EQ(digitado[0].Numero, "556187654321");

  for (int operacao : {22, 23, 99, 0}) {
    TPesFones nenhum;
    Aux().FonesFromOperacaoPessoa(operacao, nenhum, std::set<TFoneTipo>{});
    EXPECT_TRUE(nenhum.empty()) << operacao;
  }
  // The log must show both branches: the registered person and the typed number.
  const std::string log = Log();
  EXPECT_NE(log.find("-Verifica: Fones pessoa cadastrada;"), std::string::npos);
  EXPECT_NE(log.find("-Verifica: Fones pessoa não cadastrada;"), std::string::npos);
  EXPECT_NE(log.find("DataAux.FonesFromOperacaoPessoa;"), std::string::npos);
}

}  // namespace
