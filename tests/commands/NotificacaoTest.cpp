/*
 * Drives notification generation for operations over a session database. Each test seeds people,
 * telephones, operations and message templates, writes notification configuration rows, calls the
 * notification module, and then checks both its log block and the rows it stored. Most tests write
 * configuration straight into the tables, one row per channel with an integer parameter per
 * option, while the upkeep test goes through the module's own save, query and remove calls.
 * GeracaoLines reads only the log written after Mark, so each check sees a single call.
 */
#include "commands/UnitNotificacao.Data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Clock.h"
#include "support/OwnLogLines.h"
#include "support/SessionFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Operation 10 is with Joana, who has a WhatsApp number; operation 11 with Rui, who has
// only a landline. Both were issued by the shop (person 1, one WhatsApp number) and sold by
// Márcia (person 2, no telephone).
const char* const kOperacoes = R"(
INSERT INTO PESSOAS (ID_PESSOA, XNOME) VALUES (3, 'Joana Prado');
INSERT INTO PESSOA_FONES (ID_PESFONE, ID_PESSOA, TIPOF, FUNCAO, REFERENCIA, NUMERO, ORDEM)
VALUES (3, 3, 3, '002', 'Celular', '(11) 91234-5678', 1);
INSERT INTO PESSOAS (ID_PESSOA, XNOME) VALUES (4, 'Rui Teles');
INSERT INTO PESSOA_FONES (ID_PESFONE, ID_PESSOA, TIPOF, FUNCAO, REFERENCIA, NUMERO, ORDEM)
VALUES (4, 4, 0, '000', 'Casa', '(11) 3333-4444', 1);
INSERT INTO OPERACAO (ID_OPERACAO, ID_EMITENTE, ID_USUARIO, ID_PARTICIPANTE)
VALUES (10, 1, 2, 3);
INSERT INTO OPERACAO (ID_OPERACAO, ID_EMITENTE, ID_USUARIO, ID_PARTICIPANTE)
VALUES (11, 1, 2, 4);
INSERT INTO CONFIG_NOTIFICACAO_MENSAGEM (ID_CONFIGNOTMSG, MOTIVO, TIPO, ASSUNTO, MENSAGEM)
VALUES (5, 2, 3, 'Operação registrada', 'Olá [XNOME], a operação [ID_OPERACAO] foi registrada.');
INSERT INTO CONFIG_NOTIFICACAO_MENSAGEM (ID_CONFIGNOTMSG, MOTIVO, TIPO, ASSUNTO, MENSAGEM)
VALUES (7, 2, 3, 'Obrigado', '[XNOME], obrigado pela compra na [EMITENTE]!');
INSERT INTO CONFIG_NOTIFICACAO_MENSAGEM (ID_CONFIGNOTMSG, MOTIVO, TIPO, ASSUNTO, MENSAGEM)
VALUES (9, 4, 3, 'Cancelada', 'Cancelada: [XNOME] [ID_OPERACAO]');
)";

class NotificacaoTest : public SessionFixture {
 protected:
  // The session is started first and a failure stops the test with the log attached; only then are
  // the operations and templates added.
  void SetUp() override {
    ASSERT_TRUE(Session.SessionStart()) << Log();
    Dados.Run(kOperacoes);
  }

  // The generation's own lines since Mark, without the blocks of the operations it calls.
  Lines GeracaoLines() const {
    // The predicate keeps a block only when its entry line is the generation's, and FMark sets
    // where reading starts, so Mark must come right before the call being checked.
    return OwnLogLines(Log(), FMark,
                       [](const std::string& entry) { return entry == "DataNotificacao.GeraNotificacoesOperacao:"; });
  }
  // Records the log's current length; later reads skip everything before it.
  void Mark() { FMark = Log().size(); }

  // A configuration row of the channel with these parameters (VINTEGER), as the product
  // writes it.
  void Configura(int id, TTipoNotificacao tipo, TAcaoNotificacao acao,
                 const std::vector<std::pair<std::string, int>>& parametros) const {
    // MOTIVO is fixed at 2, the creation motive (the first test reads MOTIVO 2 back for
    // motnotOperacaoCriacao), and AGENDAR at 0.
    Dados.Run("INSERT INTO CONFIG_NOTIFICACAO (ID_CONFIGNOTIF, MOTIVO, TIPO, ACAO, AGENDAR) VALUES (" +
              std::to_string(id) + ", 2, " + std::to_string(tipo) + ", " + std::to_string(acao) + ", 0);");
    // Each pair becomes one parameter row with its value in VINTEGER; an empty list leaves the
    // configuration without parameters.
    for (const auto& [nome, valor] : parametros)
      Dados.Run("INSERT INTO CONFIG_NOTIFICACAO_PARAMETRO (ID_CONFIGNOTIF, PARAMETRO, VINTEGER) VALUES (" +
                std::to_string(id) + ", '" + nome + "', " + std::to_string(valor) + ");");
  }

  // Another program's insert right after each of ours moves the generator on, so an
  // identifier read from the generator after the insert names someone else's row.
  void SeguidoPorOutroPrograma(const std::string& tabela, const std::string& gerador) const {
    // The trigger body holds semicolons, so the terminator is switched to ^ around it and back
    // afterwards; the trigger only advances the generator and inserts nothing.
    Dados.Run("SET TERM ^ ;\nCREATE TRIGGER " + tabela + "_OUTRO FOR " + tabela +
              " ACTIVE AFTER INSERT POSITION 9 AS\nDECLARE VARIABLE x BIGINT;\nBEGIN\n  x = GEN_ID(" + gerador +
              ", 1);\nEND^\nSET TERM ; ^\n");
  }

  // The module under test, built over the fixture's session with a null first argument.
  TDataNotificacao Data{nullptr, &Session};

 private:
  // Log length recorded by Mark; zero reads the whole log.
  std::size_t FMark = 0;
};

// Configuration 1 sends a WhatsApp to the operation's person with template 7, and another insert
// follows every NOTIFICACAO insert, so the stored links must carry the notification's real
// identifier.
TEST_F(NotificacaoTest, AWhatsappToThePersonIsRecordedAndStoredWithTheChosenTemplateFilled) {
  Configura(1, tipnotWhatsapp, actnotGravar, {{"PESSOA", 1}, {"ID_CONFIGNOTMSG", 7}});
  SeguidoPorOutroPrograma("NOTIFICACAO", "GEN_ID_NOTIFICACAO");
  const TDateTime evento = Now();

  Mark();
  // Creation motive for operation 10, whose person has a WhatsApp number, with the event at the
  // current time.
  ASSERT_TRUE(Data.GeraNotificacoesOperacao(motnotOperacaoCriacao, 10, evento)) << Log();

  // Template 7 filled in: [XNOME] takes the operation's person and [EMITENTE] the issuer's name.
  const std::string texto = "Joana Prado, obrigado pela compra na Papelaria Ipê!";
  // The mobile "(11) 91234-5678" becomes 55, then the area code 11, then the eight digits after
  // the leading 9.
  const std::string para = "551112345678";
  // Every group parameter is listed, with Sim for those present; only the person's group is
  // prepared and executed, while the company, user and seller groups are checked and skipped.
  EXPECT_EQ(GeracaoLines(),
            (Lines{"DataNotificacao.GeraNotificacoesOperacao:",
                   "-FMotivo = motnotOperacaoCriacao;",
                   "-FIdOperacao = 10;",
                   "-FDataHora = " + FormatDataHora(evento) + ";",
                   "-Verifica: Dados para notificação;",
                   "-Verifica: Motivo configurado;",
                   "-Executa: Registro de notificações;",
                   "-ID_CONFIGNOTIF = 1;",
                   "-MOTIVO = motnotOperacaoCriacao;",
                   "-TIPO = tipnotWhatsapp;",
                   "-Prepara: Parâmetro(s) da configuração;",
                   "-EMPRESA = Não;",
                   "-PESSOA = Sim;",
                   "-USUARIO = Não;",
                   "-VENDEDOR = Não;",
                   "-ID_CONFIGNOTMSG = Sim;",
                   "-Verifica: Whatsapp para Empresa;",
                   "-Verifica: Whatsapp para Pessoa;",
                   "-Prepara: Whatsapp para Pessoa;",
                   "-FFone[0] = " + para + ";",
                   "-Executa: Whatsapp para Pessoa;",
                   "-FIdPessoa = 3;",
                   "-FMensagem = " + texto + ";",
                   "-FPara = " + para + ";",
                   "-Whatsapp para Pessoa = OK;",
                   "-Verifica: Whatsapp para Usuário;",
                   "-Verifica: Whatsapp para Vendedor;",
                   "DataNotificacao.GeraNotificacoesOperacao = Sim;",
                   "DataNotificacao.GeraNotificacoesOperacao;"}));

  // Only one notification exists, so its identifier is read without a filter and compared with the
  // link rows below; because of the trigger it is not the generator's current value.
  const std::string id = Dados.Value("SELECT ID_NOTIFICACAO FROM NOTIFICACAO");
  // TIPO 3 is WhatsApp, MOTIVO 2 creation and ACAO 1 storing, and the event time is filled in.
  EXPECT_EQ(Dados.Query("SELECT TIPO, MOTIVO, ACAO, IIF(DATAHORA IS NULL, 'no', 'yes') FROM NOTIFICACAO"),
            (Rows{{"3", "2", "1", "yes"}}));
  // The notification is tied to operation 10 by column name and value.
  EXPECT_EQ(Dados.Query("SELECT ID_NOTIFICACAO, REGISTRO, IDENTIFICADOR FROM NOTIFICACAO_REGISTRO"),
            (Rows{{id, "ID_OPERACAO", "10"}}));

  // The notification's copy, the message and its text share one message id, the same text and the
  // same number; TIPO 0 and ENVIADO 0 leave the message unsent.
  const std::string mensagem = Dados.Value("SELECT ID_WHATSAPPMSG FROM WHATSAPP_MENSAGEM");
  EXPECT_EQ(Dados.Query("SELECT ID_NOTIFICACAO, ID_WHATSAPPMSG, CAST(MENSAGEM AS VARCHAR(1024)), PARA "
                        "FROM NOTIFICACAO_WHATSAPP"),
            (Rows{{id, mensagem, texto, para}}));
  EXPECT_EQ(Dados.Query("SELECT PARA, TIPO, ENVIADO FROM WHATSAPP_MENSAGEM"), (Rows{{para, "0", "0"}}));
  EXPECT_EQ(Dados.Query("SELECT ID_WHATSAPPMSG, CAST(TEXTO AS VARCHAR(1024)) FROM WHATSAPP_TEXTO"),
            (Rows{{mensagem, texto}}));
}

// Four WhatsApp groups on one configuration give four notifications, and the e-mail configuration
// for the person adds nothing to these tables.
TEST_F(NotificacaoTest, EveryActiveGroupGetsANotificationPerNumberAndAGroupWithoutNumberOneWithout) {
  // Rui has no WhatsApp number, nor has Márcia (user and seller); only WhatsApp rows act.
  Configura(1, tipnotWhatsapp, actnotGravar, {{"EMPRESA", 1}, {"PESSOA", 1}, {"USUARIO", 1}, {"VENDEDOR", 1}});
  Configura(2, tipnotEmail, actnotGravar, {{"PESSOA", 1}});

  ASSERT_TRUE(Data.GeraNotificacoesOperacao(motnotOperacaoCriacao, 11, Now())) << Log();

  // Configuration 1 names no template, so the motive's template 5 is used rather than 7.
  const std::string texto = "Olá Rui Teles, a operação 11 foi registrada.";
  // Ordered by notification id: the company's comes first with its number, then the person, user
  // and seller with an empty PARA.
  EXPECT_EQ(Dados.Query("SELECT n.TIPO, w.PARA, CAST(w.MENSAGEM AS VARCHAR(1024)) FROM NOTIFICACAO n "
                        "JOIN NOTIFICACAO_WHATSAPP w ON w.ID_NOTIFICACAO = n.ID_NOTIFICACAO ORDER BY n.ID_NOTIFICACAO"),
            (Rows{{"3", "551187654321", texto}, {"3", "", texto}, {"3", "", texto}, {"3", "", texto}}));
  EXPECT_EQ(Dados.Value("SELECT COUNT(*) FROM NOTIFICACAO"), "4");
  // Every one was handed on as a pending message, the empty number too.
  EXPECT_EQ(Dados.Query("SELECT PARA, ENVIADO FROM WHATSAPP_MENSAGEM ORDER BY ID_WHATSAPPMSG"),
            (Rows{{"551187654321", "0"}, {"", "0"}, {"", "0"}, {"", "0"}}));
  // No WhatsApp notification is left without its message.
  EXPECT_EQ(Dados.Value("SELECT COUNT(*) FROM NOTIFICACAO_WHATSAPP WHERE ID_WHATSAPPMSG IS NULL"), "0");
  const std::string log = Log();
  // The seller's send is logged as OK although its number is empty.
  EXPECT_NE(log.find("-Whatsapp para Vendedor = OK;"), std::string::npos);
}

TEST_F(NotificacaoTest, EventsThatNeedNothingGenerateNothing) {
  // Only the creation motive is configured, so the edit motive finds no configuration.
  Configura(1, tipnotWhatsapp, actnotGravar, {{"PESSOA", 1}});
  struct Caso {
    const char* nome;
    TMotivoNotificacao motivo;
    int operacao;
    double dias;  // the event's distance from now
    bool resultado;
    std::string ultima;  // the last line before the exit line
  };
  // An offset of 1.01 days either way puts the event on another calendar day whatever the current
  // time. These two and the unconfigured motive return true without generating anything, while
  // operation 0 returns false at the first check.
  const std::vector<Caso> casos = {
      {"yesterday", motnotOperacaoCriacao, 10, -1.01, true, "-Data da notificação anterior ao dia atual;"},
      {"a day ahead", motnotOperacaoCriacao, 10, 1.01, true, "-Data da notificação anterior ao dia atual;"},
      {"motive without configuration", motnotOperacaoEdicao, 10, 0, true, "-Nenhuma notificação configurada;"},
      {"no operation", motnotOperacaoCriacao, 0, 0, false, "-Verifica: Dados para notificação;"},
  };
  for (const Caso& caso : casos) {
    Mark();
    EXPECT_EQ(Data.GeraNotificacoesOperacao(caso.motivo, caso.operacao, Now() + caso.dias), caso.resultado)
        << caso.nome;
    // The last two lines show where the generation stopped: the reason line, then the exit line.
    const Lines lines = GeracaoLines();
    ASSERT_GE(lines.size(), 2u) << caso.nome;
    EXPECT_EQ(lines[lines.size() - 2], caso.ultima) << caso.nome;
    EXPECT_EQ(lines.back(), "DataNotificacao.GeraNotificacoesOperacao;") << caso.nome;
  }
  // None of the four calls left a notification or a message.
  EXPECT_EQ(Dados.Value("SELECT COUNT(*) FROM NOTIFICACAO"), "0");
  EXPECT_EQ(Dados.Value("SELECT COUNT(*) FROM WHATSAPP_MENSAGEM"), "0");
}

// No configuration is written here: the templates are read through MensagemFromMotivoOperacao and
// AssuntoFromMotivo alone.
TEST_F(NotificacaoTest, TemplatesFallBackToTheMotiveAndTakeOnlyTheirOwnOperationsData) {
  struct Caso {
    const char* nome;
    TMotivoNotificacao motivo;
    int modelo;
    int operacao;
    std::string texto;
  };
  // Template 99 does not exist, so the motive's template 5 takes its place; operation 12 has no
  // row, so the placeholders stay as written; the edit motive has no template and gives an empty
  // text.
  const std::vector<Caso> casos = {
      {"chosen template", motnotOperacaoCriacao, 7, 10, "Joana Prado, obrigado pela compra na Papelaria Ipê!"},
      {"missing template", motnotOperacaoCriacao, 99, 10, "Olá Joana Prado, a operação 10 foi registrada."},
      {"no template chosen", motnotOperacaoCriacao, 0, 11, "Olá Rui Teles, a operação 11 foi registrada."},
      {"operation without data", motnotOperacaoCriacao, 0, 12, "Olá [XNOME], a operação [ID_OPERACAO] foi registrada."},
      // Read right after operation 11's data: a motive without a source takes none.
      {"motive without data source", motnotOperacaoCancelamento, 0, 11, "Cancelada: [XNOME] [ID_OPERACAO]"},
      {"motive without template", motnotOperacaoEdicao, 0, 10, ""},
  };
  // One module serves every case, so data left over from one call would show up in the next.
  for (const Caso& caso : casos)
    EXPECT_EQ(Data.MensagemFromMotivoOperacao(caso.motivo, tipnotWhatsapp, caso.modelo, caso.operacao), caso.texto)
        << caso.nome;
  // The subject comes from the motive's template for the channel; e-mail has no creation template
  // and gives an empty subject.
  EXPECT_EQ(Data.AssuntoFromMotivo(motnotOperacaoCriacao, tipnotWhatsapp), "Operação registrada");
  EXPECT_EQ(Data.AssuntoFromMotivo(motnotOperacaoCriacao, tipnotEmail), "");
}

// Only storing registers a message: none, edit and send each return false, add no
// WHATSAPP_MENSAGEM row and log that the message window is unavailable.
TEST_F(NotificacaoTest, ActionsOtherThanStoringRegisterNoMessage) {
  for (const TAcaoNotificacao acao : {actnotNenhum, actnotEditar, actnotEnviar}) {
    EXPECT_FALSE(Data.ExecutaNotificacaoWhatsapp(1, acao, "551112345678", "Oi")) << acao;
  }
  EXPECT_EQ(Dados.Value("SELECT COUNT(*) FROM WHATSAPP_MENSAGEM"), "0");
  EXPECT_NE(Log().find("-Janela de mensagem do whatsapp indisponível no serviço;"), std::string::npos);
}

// The trigger moves the generator after each configuration insert, so the ids given by the query
// call must come from the rows themselves.
TEST_F(NotificacaoTest, ConfigurationUpkeepKeepsOneRowPerMotiveChannelAndGroup) {
  SeguidoPorOutroPrograma("CONFIG_NOTIFICACAO", "GEN_ID_CONFIGNOTIF");
  ASSERT_TRUE(Data.GravaConfigNotificacaoOperacao(motnotOperacaoCriacao, tipnotWhatsapp, "PESSOA", actnotGravar));
  // Saving the same motive, channel and group again keeps the one row and changes its action to
  // sending, stored as ACAO 3.
  ASSERT_TRUE(Data.GravaConfigNotificacaoOperacao(motnotOperacaoCriacao, tipnotWhatsapp, "PESSOA", actnotEnviar));
  ASSERT_TRUE(Data.GravaConfigNotificacaoOperacao(motnotOperacaoCriacao, tipnotWhatsapp, "EMPRESA", actnotGravar));
  ASSERT_TRUE(Data.GravaConfigNotificacaoOperacao(motnotOperacaoCriacao, tipnotEmail, "PESSOA", actnotGravar));

  // Ids are found by motive, channel and group; 0 means no such row.
  const int pessoa = Data.ConsultaConfigNotificacaoOperacao(motnotOperacaoCriacao, tipnotWhatsapp, "PESSOA");
  const int empresa = Data.ConsultaConfigNotificacaoOperacao(motnotOperacaoCriacao, tipnotWhatsapp, "EMPRESA");
  ASSERT_GT(pessoa, 0);
  ASSERT_GT(empresa, 0);
  EXPECT_NE(pessoa, empresa);
  EXPECT_EQ(Data.ConsultaConfigNotificacaoOperacao(motnotOperacaoEdicao, tipnotWhatsapp, "PESSOA"), 0);
  // Only the two WhatsApp rows: the person's (action 3) before the company's (action 1), since it
  // was created first.
  EXPECT_EQ(Dados.Query("SELECT ID_CONFIGNOTIF, MOTIVO, TIPO, ACAO FROM CONFIG_NOTIFICACAO WHERE TIPO = 3 "
                        "ORDER BY ID_CONFIGNOTIF"),
            (Rows{{std::to_string(pessoa), "2", "3", "3"}, {std::to_string(empresa), "2", "3", "1"}}));
  // A parameter that is present gives its value; an absent one gives the default passed in, here 0
  // or -1.
  EXPECT_EQ(Data.ParametroInteger(pessoa, "PESSOA", 0), 1);
  EXPECT_EQ(Data.ParametroInteger(pessoa, "EMPRESA", 0), 0);
  EXPECT_EQ(Data.ParametroInteger(pessoa, "ID_CONFIGNOTMSG", -1), -1);

  // Removing deletes the person's WhatsApp row with its parameter, leaving the company's WhatsApp
  // row and the person's e-mail row.
  ASSERT_TRUE(Data.RemoveConfigNotificacaoOperacao(motnotOperacaoCriacao, tipnotWhatsapp, "PESSOA"));
  EXPECT_EQ(Dados.Query("SELECT c.TIPO, p.PARAMETRO FROM CONFIG_NOTIFICACAO c "
                        "LEFT JOIN CONFIG_NOTIFICACAO_PARAMETRO p ON p.ID_CONFIGNOTIF = c.ID_CONFIGNOTIF "
                        "ORDER BY c.ID_CONFIGNOTIF"),
            (Rows{{"3", "EMPRESA"}, {"2", "PESSOA"}}));
  // One parameter row per remaining configuration, so none of the removed row's is left.
  EXPECT_EQ(Dados.Value("SELECT COUNT(*) FROM CONFIG_NOTIFICACAO_PARAMETRO"), "2");
}

}  // namespace
