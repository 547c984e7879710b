/*
 * Runs two scheduled commands of TDataWhatsapp against the fixture's database and the gateway
 * stub. ComandoEnviaMensagensPendentes sends stored unsent messages, and ComandoChecaNumeros asks
 * the gateway about a list of numbers. Results are judged by the stub's recorded requests, the
 * rows left in WHATSAPP_MENSAGEM and the exact log lines written since Mark.
 */
#include <gtest/gtest.h>

#include <string>

#include "WhatsappFixture.h"
#include "runtime/Folders.h"
#include "support/OneDatabase.h"

namespace {

class WhatsappComandosTest : public WhatsappFixture {
 protected:
  // Takes the text between the message_custom_id key and the next quote in each recorded body, in
  // request order. The 21 is the length of the searched pattern, counting its three quotes and the
  // colon.
  std::vector<std::string> IdsEnviados() const {
    std::vector<std::string> ids;
    for (const auto& pedido : Stub.Requests()) {
      const auto inicio = pedido.Body.find("\"message_custom_id\":\"") + 21;
      ids.push_back(pedido.Body.substr(inicio, pedido.Body.find('"', inicio) - inicio));
    }
    return ids;
  }
};

TEST_F(WhatsappComandosTest, ThePendingRunSendsOldestFirstGoesOnPastAFailureAndNeverRetriesPast24Hours) {
  // Registered 3, 2 and 1 hours ago (inserted out of order), one sent already, one 25 hours old.
  MensagemTexto(12, "segunda", 2);
  MensagemTexto(11, "primeira", 3);
  MensagemTexto(13, "terceira", 1);
  MensagemTexto(14, "já enviada", 1, true);
  MensagemTexto(15, "antiga", 25);
  // The stub refuses message 12, so the run must log the error and still go on to 13.
  Stub.FailIds({"12"});

  Mark();
  EXPECT_TRUE(Whats.ComandoEnviaMensagensPendentes(false));
  // Sending follows registration time, oldest first, not insert order. Message 14 is skipped as
  // already sent, and 15, registered 25 hours ago, is never offered.
  EXPECT_EQ(IdsEnviados(), (std::vector<std::string>{"11", "12", "13"}));
  // After the refusal 12 stays at 0, and the old message 15 also stays unsent.
  EXPECT_EQ(Dados.Query("SELECT ID_WHATSAPPMSG, ENVIADO FROM WHATSAPP_MENSAGEM ORDER BY ID_WHATSAPPMSG"),
            (Rows{{"11", "1"}, {"12", "0"}, {"13", "1"}, {"14", "1"}, {"15", "0"}}));
  // With the argument false the log shows FFalhaAoEnviar = Não, and the run still ends with = Sim
  // although message 12 failed.
  EXPECT_EQ(Own({"DataWhatsapp.ComandoEnviaMensagensPendentes:"}),
            (Lines{"DataWhatsapp.ComandoEnviaMensagensPendentes:", "-FFalhaAoEnviar = Não;",
                   "-Verifica: Mensagens pendentes de envio;", "-Prepara: Mensagens pendentes;",
                   "-Executa: Envio de mensagens pendentes;", "-Id. da mensagem = 11;", "-Id. da mensagem = 12;",
                   "-Erro ao enviar mensagem de whatsapp;", "-Id. da mensagem = 13;",
                   "DataWhatsapp.ComandoEnviaMensagensPendentes = Sim;",
                   "DataWhatsapp.ComandoEnviaMensagensPendentes;"}));

  // The next run offers the failed one only; once sent, nothing is left.
  Stub.FailIds({});
  EXPECT_TRUE(Whats.ComandoEnviaMensagensPendentes(true));
  // The retry of 12 is appended after the first three ids.
  EXPECT_EQ(IdsEnviados(), (std::vector<std::string>{"11", "12", "13", "12"}));
  EXPECT_EQ(Enviado(12), "1");
  Mark();
  EXPECT_TRUE(Whats.ComandoEnviaMensagensPendentes(true));
  // With nothing pending, the run logs the not-found line and ends without a result line. It makes
  // no request, as the total of 4 confirms.
  EXPECT_EQ(Own({"DataWhatsapp.ComandoEnviaMensagensPendentes:"}),
            (Lines{"DataWhatsapp.ComandoEnviaMensagensPendentes:", "-FFalhaAoEnviar = Sim;",
                   "-Verifica: Mensagens pendentes de envio;",
                   "-Nenhuma mensagem de whatsapp pendente de envio encontrada;",
                   "DataWhatsapp.ComandoEnviaMensagensPendentes;"}));
  EXPECT_EQ(Stub.Requests().size(), 4u);
}

TEST_F(WhatsappComandosTest, TheNumberCheckSendsTheGivenListOrTheOneNumbersNotCheckedFor30Days) {
  // The account's own number is short: it is treated (no length check applies here).
  Dados.Run("UPDATE WHATSAPP_CONFIG SET FONE = '33330000';");
  // Every check body starts with the escaped key and the account's number expanded with the
  // default codes: 33330000 becomes 556133330000.
  const std::string inicio = "{  \"apikey\":\"" + std::string(ChaveNoCorpo) + "\",   \"phone_number\":\"556133330000\",   ";

  Mark();
  // A given list is sent in numbers exactly as written; only the account's own number goes through
  // treatment.
  ASSERT_TRUE(Whats.ComandoChecaNumeros("556188887777,556177776666")) << Log();
  ASSERT_EQ(Stub.Requests().size(), 1u);
  EXPECT_EQ(Stub.Requests()[0].Path, "/api/WhatsGw/CheckExistNumbers");
  EXPECT_EQ(Stub.Requests()[0].Body, inicio + "\"numbers\":\"556188887777,556177776666\" }");
  EXPECT_EQ(Own({"DataWhatsapp.ComandoChecaNumeros:"}),
            (Lines{"DataWhatsapp.ComandoChecaNumeros:", "-FFones = 556188887777,556177776666;", "-Prepara: Fone(s);",
                   "-Prepara: Parâmetro(s);", "-Tratamento fone;", "-FFoneCodPaisPadrao = 55;",
                   "-FFoneCodDDDPadrao = 61;", "-FDe = 556133330000;", "-Executa: Envio da requisição;",
                   "DataWhatsapp.ComandoChecaNumeros = Sim;", "DataWhatsapp.ComandoChecaNumeros;"}));

  // When no list is given, the numbers to check come from TELEFONE in the ONE database inside the
  // base folder.
  OneDatabase one(PastaBase() + "ONE.FDB");
  one.Run("INSERT INTO TELEFONE (TELEFONE) VALUES ('(61) 98888-7777');"
          "INSERT INTO TELEFONE (TELEFONE) VALUES ('5561977776666');"   // checked 5 days ago
          "INSERT INTO TELEFONE (TELEFONE) VALUES ('61 98888 7777');"   // the first one again
          "INSERT INTO TELEFONE (TELEFONE) VALUES ('+55 61 95555-4444');"  // checked 40 days ago
          "INSERT INTO TELEFONE (TELEFONE) VALUES ('sem número');"
          "INSERT INTO TELEFONE_VERIFICACAO (TELEFONE, DATAHORA) VALUES ('5561977776666', DATEADD(-5 DAY TO CURRENT_TIMESTAMP));"
          "INSERT INTO TELEFONE_VERIFICACAO (TELEFONE, DATAHORA) VALUES ('5561977776666', DATEADD(-60 DAY TO CURRENT_TIMESTAMP));"
          "INSERT INTO TELEFONE_VERIFICACAO (TELEFONE, DATAHORA) VALUES ('5561955554444', DATEADD(-40 DAY TO CURRENT_TIMESTAMP));");
  // With an empty list the command builds the list itself. It keeps digits only, without adding
  // codes, drops the repeat and leaves out the entry with no digits. It also skips any number
  // checked within 30 days, even if it has an older check. 5561977776666, checked 5 days ago, is
  // left out, while 5561955554444, last checked 40 days ago, is sent.
  ASSERT_TRUE(Whats.ComandoChecaNumeros("")) << Log();
  ASSERT_EQ(Stub.Requests().size(), 2u);
  EXPECT_EQ(Stub.Requests()[1].Body, inicio + "\"numbers\":\"61988887777,5561955554444\" }");

  // A refusal is worded with "-" here.
  Stub.Result("FAIL");
  Mark();
  EXPECT_FALSE(Whats.ComandoChecaNumeros("556188887777"));
  // The logged answer is upper-cased as WhatsGwMaiusculas does it.
  EXPECT_TRUE(Logged("-Resultado não confirmado. [{\"RESULT\": \"FAIL\", \"RESULT_MESSAGE\": \"NãO ENVIADO.\"}];"))
      << Log();
}

}  // namespace
