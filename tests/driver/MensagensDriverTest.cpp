// Messages from end to end, through the task driver on a demo install tree with the
// stand-ins of the WhatsGW gateway and of the maker's central server: a notification row
// stores its WhatsApp message, the WhatsApp row sends it once the gateway accepts it, and
// the daily telephone row asks the central server which numbers have WhatsApp.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

#include "support/CentralStub.h"
#include "support/ServiceRun.h"
#include "support/TempFolder.h"
#include "support/WhatsGwStub.h"

namespace {

// Joana (person 3, one WhatsApp number) bought in operation 10; motive 2 (an operation
// created) stores a WhatsApp message to the operation's person with template 7; the shop
// sends through a WhatsGW account.
const char* const kLoja = R"(
INSERT INTO PESSOAS (ID_PESSOA, XNOME) VALUES (3, 'Joana Prado');
INSERT INTO PESSOA_FONES (ID_PESFONE, ID_PESSOA, TIPOF, FUNCAO, REFERENCIA, NUMERO, ORDEM)
VALUES (3, 3, 3, '002', 'Celular', '(11) 91234-5678', 1);
INSERT INTO OPERACAO (ID_OPERACAO, ID_EMITENTE, ID_USUARIO, ID_PARTICIPANTE)
VALUES (10, 1, 2, 3);
INSERT INTO CONFIG_NOTIFICACAO_MENSAGEM (ID_CONFIGNOTMSG, MOTIVO, TIPO, ASSUNTO, MENSAGEM)
VALUES (7, 2, 3, 'Obrigado', '[XNOME], obrigado pela compra na [EMITENTE]!');
INSERT INTO CONFIG_NOTIFICACAO (ID_CONFIGNOTIF, MOTIVO, TIPO, ACAO, AGENDAR) VALUES (1, 2, 3, 1, 0);
INSERT INTO CONFIG_NOTIFICACAO_PARAMETRO (ID_CONFIGNOTIF, PARAMETRO, VINTEGER) VALUES (1, 'PESSOA', 1);
INSERT INTO CONFIG_NOTIFICACAO_PARAMETRO (ID_CONFIGNOTIF, PARAMETRO, VINTEGER) VALUES (1, 'ID_CONFIGNOTMSG', 7);
INSERT INTO WHATSAPP_CONFIG (ID_CONFIGWHATS, ID_EMITENTE, API, TOKEN, FONE, NOME, ATIVO)
VALUES (1, 1, 3, 'chave-gw-secreta', '5511987654321', 'Loja', 1);
)";

class MensagensDriverTest : public ServiceRun {
 protected:
  void SetUp() override {
    // The first tick registers this computer, the only one, as the server.
    Tick("2025-03-10 08:00:00");
    Execute(kLoja);
  }

  // A notification row of the operation as the product queues it: its id.
  std::string NotificacaoAgendada() const {
    Execute(
        "INSERT INTO TAREFA (ID_TAREFA, TIPO, NOME) SELECT -1, 'ttaNotificacao', 'Notificações' FROM RDB$DATABASE "
        "WHERE NOT EXISTS (SELECT 1 FROM TAREFA WHERE TIPO = 'ttaNotificacao');"
        "INSERT INTO TAREFA_AGENDAMENTO (ID_AGENDAMENTO, ID_EQUIPAMENTO, ID_TAREFA, TIPO, COMANDO, AGENDAMENTO) "
        "SELECT 9001, (SELECT FIRST 1 ID_EQUIPAMENTO FROM TAREFA_AGENDAMENTO), ID_TAREFA, 'tagUnico', "
        "'cmdNotificacaoVerificacao', '2025-03-10 08:45:00' FROM TAREFA WHERE TIPO = 'ttaNotificacao';"
        "INSERT INTO TAREFA_AGENDAMENTO_PARAMETRO (ID_AGENDAMENTO, NOME, VINTEGER) VALUES (9001, 'MOTIVO', 2);"
        "INSERT INTO TAREFA_AGENDAMENTO_PARAMETRO (ID_AGENDAMENTO, NOME, VINTEGER) VALUES (9001, 'ID_OPERACAO', 10);"
        "INSERT INTO TAREFA_AGENDAMENTO_PARAMETRO (ID_AGENDAMENTO, NOME, VDATETIME) "
        "VALUES (9001, 'DATAHORA', '2025-03-10 08:40:00');");
    return "9001";
  }

  // The day's WhatsApp row written at the moment and executed right after: its id.
  std::string EnvioPendentes(const std::string& momento) {
    const ProcessResult verificacao = RunTarefa(momento, "-VERIFICA=Whatsapp");
    EXPECT_EQ(verificacao.ExitCode, 0) << verificacao.StdOut << LogTarefa("20250310");
    const Rows linhas = Query(
        "SELECT ID_AGENDAMENTO FROM TAREFA_AGENDAMENTO WHERE COMANDO = 'cmdApiWhatsappEnviarMensagem' AND "
        "EXECUCAO IS NULL");
    if (linhas.size() != 1) return "";
    const ProcessResult execucao = RunTarefa(momento, "-EXECUTA=" + linhas[0][0]);
    EXPECT_EQ(execucao.ExitCode, 0) << execucao.StdOut << LogTarefa("20250310");
    return linhas[0][0];
  }
  std::string Enviado(const std::string& id) const {
    return Query("SELECT ENVIADO FROM WHATSAPP_MENSAGEM WHERE ID_WHATSAPPMSG = " + id).at(0).at(0);
  }

  WhatsGwStub Gateway;
};

TEST_F(MensagensDriverTest, ANotificationStoresItsMessageWhichIsSentOnceTheGatewayAcceptsIt) {
  ASSERT_TRUE(Gateway.Running());
  Parametro("WhatsappGWURL", Gateway.BaseUrl());

  const ProcessResult notificacao = RunTarefa("2025-03-10 09:00:00", "-EXECUTA=" + NotificacaoAgendada());
  ASSERT_EQ(notificacao.ExitCode, 0) << notificacao.StdOut << LogTarefa("20250310");
  EXPECT_EQ(Query("SELECT MOTIVO, TIPO, ACAO FROM NOTIFICACAO"), (Rows{{"2", "3", "1"}}));
  EXPECT_EQ(Query("SELECT REGISTRO, IDENTIFICADOR FROM NOTIFICACAO_REGISTRO"), (Rows{{"ID_OPERACAO", "10"}}));
  const Rows mensagens = Query(
      "SELECT m.ID_WHATSAPPMSG, m.PARA, m.ENVIADO, t.TEXTO FROM NOTIFICACAO_WHATSAPP n JOIN WHATSAPP_MENSAGEM m ON "
      "m.ID_WHATSAPPMSG = n.ID_WHATSAPPMSG JOIN WHATSAPP_TEXTO t ON t.ID_WHATSAPPMSG = m.ID_WHATSAPPMSG");
  const std::string texto = "Joana Prado, obrigado pela compra na Papelaria Ipê!";
  ASSERT_EQ(mensagens.size(), 1u);
  const std::string id = mensagens[0][0];
  EXPECT_EQ(mensagens[0], (std::vector<std::string>{id, "551112345678", "0", texto}));

  // A message of yesterday, more than 24 hours old, is never offered again.
  Execute(
      "INSERT INTO WHATSAPP_MENSAGEM (ID_WHATSAPPMSG, ID_CONFIGWHATS, ID_EMITENTE, DATAHORA, DE, PARA, TIPO, ENVIADO) "
      "VALUES (900, 1, 1, '2025-03-09 08:00:00', '5511987654321', '5511900000000', 0, 0);"
      "INSERT INTO WHATSAPP_TEXTO (ID_WHATSAPPMSG, TEXTO) VALUES (900, 'Antiga');");

  // Refused by the gateway ("FAIL" in any case): the message stays pending.
  Gateway.Result("FaIl");
  EnvioPendentes("2025-03-10 09:10:00");
  ASSERT_EQ(Gateway.Requests().size(), 1u);
  EXPECT_EQ(Enviado(id), "0");

  Gateway.Result("success");
  EnvioPendentes("2025-03-10 09:20:00");
  const std::vector<WhatsGwStub::Request> pedidos = Gateway.Requests();
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[1].Path, "/api/WhatsGw/Send");
  // The body as the gateway reads it, byte for byte; only the schedule's seconds run on.
  const std::string corpo = pedidos[1].Body;
  const std::string antes = "{  \"apikey\":\"chave-gw-secreta\",   \"phone_number\":\"5511987654321\",   "
                            "\"contact_phone_number\":\"551112345678\",   \"message_custom_id\":\"" + id +
                            "\",   \"message_type\":\"text\",   \"message_body\":\"" + texto +
                            "\",   \"check_status\":\"1\",   \"schedule\":\"2025/03/10 09:2";
  EXPECT_EQ(corpo.substr(0, antes.size()), antes);
  EXPECT_EQ(corpo.substr(antes.size() + 4), "\",   \"message_to_group\":\"0\" }");
  EXPECT_EQ(Enviado(id), "1");
  EXPECT_EQ(Enviado("900"), "0");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM API_REQUISICAO").at(0).at(0), "2");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM API_REQUISICAO_CORPO WHERE TXT CONTAINING 'chave-gw-secreta'").at(0).at(0),
            "0");
  EXPECT_EQ(LogTarefa("20250310").find("chave-gw-secreta"), std::string::npos);

  // Nothing left younger than 24 hours: no row, and nothing sent twice.
  EXPECT_EQ(RunTarefa("2025-03-10 09:30:00", "-VERIFICA=Whatsapp").ExitCode, 1);
  EXPECT_NE(LogTarefa("20250310").find("-Nenhum registro de mensagen(s) não enviada(s);"), std::string::npos);
  EXPECT_EQ(Gateway.Requests().size(), 2u);
}

// Running a row twice repeats its effects: the notification and its customer's message
// would be written again, and the next WhatsApp row would send the second one.
TEST_F(MensagensDriverTest, AnExecutedRowIsRefusedByItsIdentifierUnlessForced) {
  const std::string id = NotificacaoAgendada();
  ASSERT_EQ(RunTarefa("2025-03-10 09:00:00", "-EXECUTA=" + id).ExitCode, 0) << LogTarefa("20250310");
  const std::string execucao =
      Query("SELECT EXECUCAO FROM TAREFA_AGENDAMENTO WHERE ID_AGENDAMENTO = " + id).at(0).at(0);
  ASSERT_NE(execucao, "");
  const auto contagens = [&] {
    return Query("SELECT (SELECT COUNT(*) FROM NOTIFICACAO), (SELECT COUNT(*) FROM WHATSAPP_MENSAGEM), "
                 "(SELECT COUNT(*) FROM TAREFA_AGENDAMENTO_EXECUCAO WHERE ID_AGENDAMENTO = " + id +
                 ") FROM RDB$DATABASE");
  };
  EXPECT_EQ(contagens(), (Rows{{"1", "1", "1"}}));

  const ProcessResult recusa = RunTarefa("2025-03-10 09:30:00", "-EXECUTA=" + id);
  EXPECT_EQ(recusa.ExitCode, 1);
  EXPECT_NE(recusa.StdErrTail.find("TirselTarefa: o agendamento " + id + " já foi executado em 10/03/2025 09:00:"),
            std::string::npos)
      << recusa.StdErrTail;
  EXPECT_NE(recusa.StdErrTail.find("; para executá-lo de novo use -FORCAR"), std::string::npos) << recusa.StdErrTail;
  EXPECT_NE(LogTarefa("20250310").find("-Agendamento já executado em 10/03/2025 09:00:"), std::string::npos);
  EXPECT_EQ(contagens(), (Rows{{"1", "1", "1"}}));
  EXPECT_EQ(Query("SELECT EXECUCAO FROM TAREFA_AGENDAMENTO WHERE ID_AGENDAMENTO = " + id).at(0).at(0), execucao);

  // The operator who means it says so, and the log keeps it.
  const ProcessResult forcada = RunTarefa("2025-03-10 09:40:00", std::vector<std::string>{"-EXECUTA=" + id, "-forcar"});
  EXPECT_EQ(forcada.ExitCode, 0) << forcada.StdOut << forcada.StdErrTail;
  EXPECT_NE(LogTarefa("20250310").find("; executado de novo por -FORCAR;"), std::string::npos);
  EXPECT_EQ(contagens(), (Rows{{"2", "2", "2"}}));

  // The switch means nothing without a row to run.
  const ProcessResult sozinha = RunTarefa("2025-03-10 09:50:00", std::vector<std::string>{"-VERIFICA=Whatsapp", "-FORCAR"});
  EXPECT_EQ(sozinha.ExitCode, 2);
  EXPECT_NE(sozinha.StdErrTail.find("-FORCAR vale só com -EXECUTA=<id>"), std::string::npos) << sozinha.StdErrTail;
}

// Rows written by another program may name any file: the service's settings, secrets and
// databases stay on the machine whatever folders are allowed, and by default only the
// documents folder's files go.
TEST_F(MensagensDriverTest, TheWhatsAppRowSendsADocumentButNeverTheServicesOwnFiles) {
  ASSERT_TRUE(Gateway.Running());
  Parametro("WhatsappGWURL", Gateway.BaseUrl());
  WriteFileText(Tree.PastaPrograma + "Segredos.ini", "[SMTP]\nSenha=segredo-smtp\n");
  WriteFileText(Documents() + "orcamento.pdf", "%PDF-1.4 orçamento");
  const std::vector<std::string> restritos = {Tree.PastaPrograma + "Config.ini", Tree.PastaPrograma + "Segredos.ini",
                                              Tree.Dados()};
  const auto mensagem = [&](int id, const std::string& arquivo) {
    Execute("INSERT INTO WHATSAPP_MENSAGEM (ID_WHATSAPPMSG, ID_CONFIGWHATS, ID_EMITENTE, DATAHORA, DE, PARA, TIPO, "
            "ENVIADO) VALUES (" + std::to_string(id) + ", 1, 1, '2025-03-10 09:00:00', '5511987654321', "
            "'5511912345678', 1, 0); INSERT INTO WHATSAPP_ARQUIVO (ID_WHATSAPPMSG, NOME, TIPO, ARQUIVO) VALUES (" +
            std::to_string(id) + ", 'Anexo', '1', '" + arquivo + "');");
  };
  for (std::size_t i = 0; i < restritos.size(); ++i) mensagem(901 + static_cast<int>(i), restritos[i]);
  mensagem(910, Documents() + "orcamento.pdf");

  EnvioPendentes("2025-03-10 09:10:00");
  std::vector<WhatsGwStub::Request> pedidos = Gateway.Requests();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_NE(pedidos[0].Body.find("\"message_body_filename\":\"orcamento.pdf\""), std::string::npos);
  EXPECT_EQ(Enviado("910"), "1");
  for (std::size_t i = 0; i < restritos.size(); ++i) {
    EXPECT_EQ(Enviado(std::to_string(901 + i)), "0");
    EXPECT_NE(LogTarefa("20250310").find(
                  "-Arquivo restrito do serviço (configuração, segredos, banco de dados, backup ou log): " +
                  restritos[i] + ";"),
              std::string::npos)
        << restritos[i];
  }

  // Allowing the whole disk changes nothing for them.
  Parametro("WhatsappPastasPermitidas", "/");
  EnvioPendentes("2025-03-10 09:20:00");
  EXPECT_EQ(Gateway.Requests().size(), 1u);
  EXPECT_EQ(LogTarefa("20250310").find("segredo-smtp"), std::string::npos);
}

TEST_F(MensagensDriverTest, TheDailyTelephoneRowSendsTheValidNumbersAndMarksTheKindsFromTheAnswer) {
  CentralStub central;
  ASSERT_TRUE(central.Running());
  Parametro("TirselDWHost", "127.0.0.1");
  Parametro("TirselDWPorta", std::to_string(central.Port()));
  central.Control({{"whatsapp", {"11987654321", "11912345678"}}});
  // The shop's landline and mobile, Joana's mobile, and a number too short to send.
  Execute("INSERT INTO PESSOA_FONES (ID_PESFONE, ID_PESSOA, TIPOF, FUNCAO, REFERENCIA, NUMERO, ORDEM) "
          "VALUES (4, 2, 0, '000', 'Ramal', '3456-78', 1);");

  ASSERT_EQ(RunTarefa("2025-03-10 09:00:00", "-VERIFICA=Registro").ExitCode, 0);
  const Rows linhas =
      Query("SELECT ID_AGENDAMENTO FROM TAREFA_AGENDAMENTO WHERE COMANDO = 'cmdRegistroRegistrarNumero'");
  ASSERT_EQ(linhas.size(), 1u);
  const ProcessResult execucao = RunTarefa("2025-03-10 09:05:00", "-EXECUTA=" + linhas[0][0]);
  EXPECT_EQ(execucao.ExitCode, 0) << execucao.StdOut << LogTarefa("20250310");

  const std::vector<nlohmann::json> pedidos = central.Requests();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0]["event"], "PostTelefone");
  std::set<std::string> enviados;
  for (const auto& fone : nlohmann::json::parse(pedidos[0]["params"]["JSONDATA"].get<std::string>()))
    enviados.insert(fone["numero"].get<std::string>());
  EXPECT_EQ(enviados, (std::set<std::string>{"1134567890", "11987654321", "11912345678"}));
  EXPECT_EQ(Query("SELECT ID_PESFONE, TIPOF FROM PESSOA_FONES ORDER BY ID_PESFONE"),
            (Rows{{"1", "4"}, {"2", "3"}, {"3", "3"}, {"4", "0"}}));
  EXPECT_NE(Query("SELECT EXECUCAO FROM TAREFA_AGENDAMENTO WHERE ID_AGENDAMENTO = " + linhas[0][0]).at(0).at(0), "");
}

}  // namespace
