/*
 * Tests how TDataEmail builds a message before sending: its text, its recipients, its attachments,
 * the checks on its data and its storage in EMAIL and EMAIL_ANEXO. Each test opens a record with
 * NovoEmail(), fills it through the Registra* and AdicionaEndereco calls on CdsEmail and
 * CdsEmailAnexo, then calls DadosEmailOK() and GravaDadosEmail() in that order. The shared state
 * is the fixture's session and database, read back through Value() and Sql(). MailLines() is
 * called once before the step under test so that only that step's log lines are compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "mail/MailFixture.h"
#include "session/db/TConnection.h"
#include "support/TempFolder.h"

namespace {

using Lines = std::vector<std::string>;

// Starts the session in its constructor, so every test here begins with a live session; Email is
// bound to that session and is not linked to any window.
class TDataEmailComposicao : public MailFixture {
 protected:
  TDataEmailComposicao() { Start(); }
  // Reads a field of CdsEmail's current record as text, so it always reflects the message being
  // composed.
  std::string Campo(const char* nome) { return Email.CdsEmail.FieldByName(nome).AsString(); }
  TDataEmail Email{nullptr, &Session};
};

// With true, RegistraTexto appends with no space, so "abc" then "def" gives "abcdef". With false,
// it replaces the whole text. Neither call adds a second record.
TEST_F(TDataEmailComposicao, TextIsReplacedOrJoinedWithoutSeparator) {
  Email.NovoEmail();
  Email.RegistraTexto("abc", true);
  EXPECT_EQ(Campo("TEXTO"), "abc");
  Email.RegistraTexto("def", true);
  EXPECT_EQ(Campo("TEXTO"), "abcdef");
  Email.RegistraTexto("novo", false);
  EXPECT_EQ(Campo("TEXTO"), "novo");
  EXPECT_EQ(Email.CdsEmail.RecordCount(), 1);
}

// A PARA holding only spaces counts as empty, so the first added address fills PARA. Every later
// address goes to CC, joined by CR LF.
TEST_F(TDataEmailComposicao, AdicionaEnderecoFillsParaFirstThenCopies) {
  Email.NovoEmail();
  Email.RegistraEndereco("   ");
  Email.AdicionaEndereco("a1@loja.com.br");
  EXPECT_EQ(Campo("PARA"), "a1@loja.com.br");
  Email.AdicionaEndereco("b2@loja.com.br");
  Email.AdicionaEndereco("c3@loja.com.br");
  EXPECT_EQ(Campo("PARA"), "a1@loja.com.br");
  EXPECT_EQ(Campo("CC"), "b2@loja.com.br\r\nc3@loja.com.br");
}

// Before storing, the attachment rows are numbered 1, 2, 3 in ID_EMAIL. ENDERECO keeps the folder
// path, not the full file name.
TEST_F(TDataEmailComposicao, AttachmentsAreNumberedUntilStoredThenCarryTheMessageId) {
  TempFolder folder;
  for (const char* nome : {"a.zip", "b.zip", "c.zip"}) WriteFileText(folder.Path() + nome, nome);
  Email.NovoEmail();
  Email.RegistraEndereco("dono@loja.com.br");
  Email.RegistraAssunto("três anexos");
  for (const char* nome : {"a.zip", "b.zip", "c.zip"}) Email.RegistraAnexo(nome, folder.Path() + nome);
  Lines numeros;
  for (Email.CdsEmailAnexo.First(); !Email.CdsEmailAnexo.Eof(); Email.CdsEmailAnexo.Next())
    numeros.push_back(Email.CdsEmailAnexo.FieldByName("ID_EMAIL").AsString());
  EXPECT_EQ(numeros, (Lines{"1", "2", "3"}));
  EXPECT_EQ(Email.CdsEmailAnexo.FieldByName("ENDERECO").AsString(), folder.Path());

  // Another program's message stored meanwhile must not take the attachments.
  Sql("INSERT INTO EMAIL (PARA) VALUES ('outro@loja.com.br')");
  ASSERT_TRUE(Email.DadosEmailOK());
  ASSERT_TRUE(Email.GravaDadosEmail()) << Log();
  const std::string id = Campo("ID_EMAIL");
  EXPECT_EQ(Value("SELECT ASSUNTO FROM EMAIL WHERE ID_EMAIL = " + id), "três anexos");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM EMAIL_ANEXO WHERE ID_EMAIL = " + id), "3");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM EMAIL_ANEXO WHERE ID_EMAIL <> " + id), "0");
  Sql("INSERT INTO EMAIL (PARA) VALUES ('depois@loja.com.br')");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM EMAIL_ANEXO WHERE ID_EMAIL = " + id), "3");
}

// Another program storing messages through its own attachment at the same time takes
// generator values between ours; each attachment must still land on its own message.
TEST_F(TDataEmailComposicao, AttachmentsStayWithTheirMessageWhileAnotherConnectionInsertsMessages) {
  TempFolder folder;
  std::atomic<int> inserted{0};
  std::atomic<bool> failed{false};
  std::string failure;
  // std::jthread passes a stop_token, so the loop ends when request_stop() is called at the end of
  // the test.
  std::jthread other([&](std::stop_token stop) {
    try {
      // A separate connection to the same database, so its inserts run in their own transaction
      // while the session stores ours.
      TConnection connection("ConOutroPrograma");
      connection.Params().Add("Database=" + Dados.Path());
      connection.Params().Add("User_Name=SYSDBA");
      // Batches run inside the engine, so the generator, which no transaction holds back,
      // moves all the time rather than once per round trip.
      while (!stop.stop_requested()) {
        // ID_EMAIL is sent as NULL, so the database itself gives each of the 50 rows its id.
        connection.Execute(
            "EXECUTE BLOCK AS DECLARE n INTEGER = 0; BEGIN WHILE (n < 50) DO BEGIN "
            "INSERT INTO EMAIL (ID_EMAIL, PARA, ASSUNTO) VALUES (NULL, 'outro@loja.com.br', 'outro'); n = n + 1; "
            "END END");
        // Counts whole batches; the main loop waits for this counter to move before it stores each
        // message.
        ++inserted;
      }
    } catch (const std::exception& e) {
      // failure is written before failed is set, and the main thread reads failure only after
      // join(), so the two threads never touch the string at the same time.
      failure = e.what();
      failed = true;
    }
  });

  Rows expected;
  for (int i = 1; i <= 20; ++i) {
    const std::string nome = "anexo-" + std::to_string(i) + ".zip", assunto = "mensagem " + std::to_string(i);
    WriteFileText(folder.Path() + nome, nome);
    // A new TDataEmail for each message, all on the same session.
    TDataEmail email(nullptr, &Session);
    email.NovoEmail();
    email.RegistraEndereco("dono@loja.com.br");
    email.RegistraAssunto(assunto);
    email.RegistraAnexo(nome, folder.Path() + nome);
    ASSERT_TRUE(email.DadosEmailOK());
    // Each message is stored only once the other program has inserted since the last one.
    for (const int seen = inserted; inserted == seen && !failed;) std::this_thread::yield();
    ASSERT_TRUE(email.GravaDadosEmail()) << Log();
    expected.push_back({assunto, nome});
  }
  // Stop and join before reading failed and failure, so the thread's last write is visible.
  other.request_stop();
  other.join();
  ASSERT_FALSE(failed) << failure;

  // The LEFT JOIN gives an empty subject for an attachment whose ID_EMAIL matches no message, so a
  // misplaced row fails the comparison. Both lists are sorted because the query has no ORDER BY.
  Rows stored = Dados.Query(
      "SELECT e.ASSUNTO, a.NOME FROM EMAIL_ANEXO a LEFT JOIN EMAIL e ON e.ID_EMAIL = a.ID_EMAIL");
  std::sort(stored.begin(), stored.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(stored, expected);
  // Without at least one of the other program's rows between our lowest and highest id, the test
  // would pass without any interleaving having happened.
  EXPECT_NE(Dados.Value("SELECT COUNT(*) FROM EMAIL WHERE ASSUNTO = 'outro' AND ID_EMAIL BETWEEN "
                        "(SELECT MIN(ID_EMAIL) FROM EMAIL WHERE ASSUNTO STARTING 'mensagem') AND "
                        "(SELECT MAX(ID_EMAIL) FROM EMAIL WHERE ASSUNTO STARTING 'mensagem')"),
            "0")
      << "the other program's rows never came between ours";
}

TEST_F(TDataEmailComposicao, GravaDadosEmailRollsBackAndLogsTheError) {
  Email.NovoEmail();
  // 200 letters plus "@loja.com.br" is too long for the column, so the INSERT fails inside
  // GravaDadosEmail.
  Email.RegistraEndereco(std::string(200, 'x') + "@loja.com.br");  // wider than PARA
  MailLines();
  EXPECT_FALSE(Email.GravaDadosEmail());
  const Lines lines = MailLines();
  ASSERT_GE(lines.size(), 3u);
  // The error line comes third from the end, the "= Não" result line second, and the exit line
  // last.
  EXPECT_EQ(lines[lines.size() - 3].rfind("-Erro: ", 0), 0u) << lines[lines.size() - 3];
  EXPECT_EQ(lines[lines.size() - 2], "DataEmail.GravaDadosEmail = Não;");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM EMAIL"), "0");
  // No EMAIL row is left and no transaction stays open, which shows the failed store was rolled
  // back.
  EXPECT_FALSE(Session.ConDADOS.InTransaction());
}

// Linha is compared with the third line from the end, the same place GravaDadosEmail's error line
// takes.
struct DadosCase {
  const char* Name;
  std::string Para;
  std::string Cc;
  std::string Assunto;
  bool Anexo;
  bool Ok;
  std::string Linha;  // the failure line, when not Ok
};

class TDataEmailDados : public TDataEmailComposicao, public ::testing::WithParamInterface<DadosCase> {};

TEST_P(TDataEmailDados, ChecksRecipientsAndSubject) {
  const DadosCase& c = GetParam();
  TempFolder folder;
  WriteFileText(folder.Path() + "f.zip", "x");
  Email.NovoEmail();
  Email.RegistraEndereco(c.Para);
  if (!c.Cc.empty()) Email.RegistraEndCopia(c.Cc);
  Email.RegistraAssunto(c.Assunto);
  if (c.Anexo) Email.RegistraAnexo("anexo.zip", folder.Path() + "f.zip");
  MailLines();
  EXPECT_EQ(Email.DadosEmailOK(), c.Ok);
  const Lines lines = MailLines();
  // DATAHORA must be set after DadosEmailOK() whether the check passes or fails.
  EXPECT_FALSE(Campo("DATAHORA").empty());
  if (!c.Ok) {
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], c.Linha);
  } else if (c.Assunto.empty()) {
    EXPECT_EQ(Campo("ASSUNTO"), "anexo.zip");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TDataEmailDados,
    ::testing::Values(
        DadosCase{"ValidThenEmptyLine", "dono@loja.com.br\r\n", "", "a", false, true, ""},
        DadosCase{"BlankPara", "  ", "", "a", false, false, "-Email para envio não informado;"},
        DadosCase{"SevenCharacters", "ab@c.de", "", "a", false, false, "-Email para envio inválido;"},
        DadosCase{"NoAt", "donoloja.com.br", "", "a", false, false, "-Email para envio inválido;"},
        DadosCase{"SecondLineInvalid", "dono@loja.com.br\r\nsocio", "", "a", false, false,
                  "-Email para envio inválido;"},
        DadosCase{"ListOnOneLine", "a1@loja.com.br;b2@loja.com.br", "", "a", false, true, ""},
        DadosCase{"InvalidCopy", "dono@loja.com.br", "cont ador@x.com", "a", false, false,
                  "-Email para envio de cópia inválido;"},
        DadosCase{"BlankSubjectNoAttachment", "dono@loja.com.br", "", " ", false, false, "-Assunto não informado;"},
        DadosCase{"BlankSubjectTakesAttachmentName", "dono@loja.com.br", "", "", true, true, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
