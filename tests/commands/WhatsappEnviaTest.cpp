/*
 * Covers TDataWhatsapp::WhatsappEnviaMensagem, which sends a stored message through the WhatsGW
 * gateway stub. Each test registers or inserts a message, calls Mark and sends it by id. It then
 * checks the recorded request byte for byte, the ENVIADO flag, the API_REQUISICAO rows that record
 * the call and the log lines of each nested operation. Alongside the success path, the tests cover
 * refused and unreadable answers, files outside the allowed folders or belonging to the service
 * itself, providers that cannot send and the refused interactive form.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "WhatsappFixture.h"
#include "commands/UnitWhatsGW.Data.h"
#include "common/Base64.h"
#include "common/Clock.h"
#include "runtime/Folders.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class WhatsappEnviaTest : public WhatsappFixture {
 protected:
  // The id of the message most recently registered through Whats, as text for comparing bodies and
  // log lines.
  std::string Id() const { return std::to_string(Whats.FWhatsappMesgId); }
  // The file's body for the gateway, with the key as given.
  static std::string CorpoArquivo(const std::string& chave, const std::string& id, const std::string& nome,
                                  const std::string& mime, const std::string& conteudo) {
    // A document's fields come in a fixed order. The file name serves as both caption and
    // filename, and the content goes Base64-encoded as message_body. The key is passed escaped for
    // the sent body and as **** for the recorded one.
    return "{  \"apikey\":\"" + chave +
           "\",   \"phone_number\":\"556133330000\",   \"contact_phone_number\":\"556188887777\",   "
           "\"message_custom_id\":\"" + id + "\",   \"message_type\":\"document\",   \"message_caption\":\"" + nome +
           "\",   \"message_body_mimetype\":\"" + mime + "\",   \"message_body_filename\":\"" + nome +
           "\",   \"message_body\":\"" + Base64Encode(conteudo) + "\" }";
  }
};

TEST_F(WhatsappEnviaTest, AStoredTextGoesToTheGatewayByteForByteIsRecordedWithTheKeyMaskedAndMarkedSent) {
  const TDateTime agora = Now();
  // The clock is frozen so that the schedule field, which is formatted from the current time, can
  // be predicted exactly.
  ScopedClock relogio([agora] { return agora; });
  // The recipient, given without the country code, is normalised to 556188887777 when the message
  // is registered.
  ASSERT_TRUE(Whats.WhatsappGravaMensagem("Olá \"cliente\"\r\nLinha 2", "61988887777")) << Log();
  Mark();
  ASSERT_TRUE(Whats.WhatsappEnviaMensagem(Whats.FWhatsappMesgId)) << Log();

  // The body is kept without its opening key part, so the same tail can be checked after the
  // escaped key in the sent body and after **** in the recorded one.
  const std::string corpo =
      "\",   \"phone_number\":\"556133330000\",   \"contact_phone_number\":\"556188887777\",   "
      "\"message_custom_id\":\"" + Id() + "\",   \"message_type\":\"text\",   "
      "\"message_body\":\"Olá \\\"cliente\\\"\\r\\nLinha 2\",   \"check_status\":\"1\",   \"schedule\":\"" +
      FormatDateTime("yyyy/MM/dd hh:mm:ss", agora) + "\",   \"message_to_group\":\"0\" }";
  const auto pedidos = Stub.Requests();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Method, "POST");
  EXPECT_EQ(pedidos[0].Path, "/api/WhatsGw/Send");
  // Requests carry the class's own User-Agent and a JSON content type.
  EXPECT_EQ(pedidos[0].Headers.at("User-Agent"), TDataWhatsGW::UserAgent);
  EXPECT_EQ(pedidos[0].Headers.at("Content-Type"), "application/json");
  EXPECT_EQ(pedidos[0].Body, "{  \"apikey\":\"" + std::string(ChaveNoCorpo) + corpo);

  EXPECT_EQ(Enviado(Whats.FWhatsappMesgId), "1");
  // Exactly one call is recorded, joined to its body and response. The stored body has **** in
  // place of the key, and the response code 200 is kept.
  EXPECT_EQ(Dados.Query("SELECT R.API, R.METODO, R.URL, CAST(C.TXT AS VARCHAR(2000)), S.CODIGO FROM API_REQUISICAO R "
                        "JOIN API_REQUISICAO_CORPO C ON C.ID_APIREQUISICAO = R.ID_APIREQUISICAO "
                        "JOIN API_REQUISICAO_RESPOSTA S ON S.ID_APIREQUISICAO = R.ID_APIREQUISICAO"),
            (Rows{{"3", "2", Stub.BaseUrl() + "/api/WhatsGw/Send", "{  \"apikey\":\"****" + corpo, "200"}}));
  // No part of the key may appear anywhere in the log, not even inside a logged body.
  EXPECT_EQ(Log().find("secreta"), std::string::npos);

  // Each operation logs an entry line ending in a colon, its steps each starting with "-", a "=
  // Sim" result and a closing line ending in a semicolon. Own keeps only these lines for the named
  // entries since Mark.
  EXPECT_EQ(Own({"DataWhatsapp.WhatsappEnviaMensagem:"}),
            (Lines{"DataWhatsapp.WhatsappEnviaMensagem:", "-FIdMensagem = " + Id() + ";",
                   "-Verifica: Dados da mensagem;", "-IdConf = 5;", "-FId = " + Id() + ";", "-FDe = 556133330000;",
                   "-FPara = 556188887777;", "-FTipo = 0;", "-Verifica: Texto da mensagem;",
                   "-Verifica: Arquivo da mensagem;", "-Executa: Envio da mensagem;", "-Registra envio da mensagem;",
                   "DataWhatsapp.WhatsappEnviaMensagem = Sim;", "DataWhatsapp.WhatsappEnviaMensagem;"}));
  EXPECT_EQ(Block(Own({"DataWhatsapp.WhatsappEnviaMensagem:", "DataWhatsapp.EnviaTexto:"}), "DataWhatsapp.EnviaTexto"),
            (Lines{"DataWhatsapp.EnviaTexto:", "-Api = apiWhatsappGW;", "-De = 556133330000;",
                   "-Para = 556188887777;", "-Texto = Olá \"cliente\"??Linha 2;", "-Id = " + Id() + ";",
                   "-Executa: Envio do texto;", "DataWhatsapp.EnviaTexto = Sim;", "DataWhatsapp.EnviaTexto;"}));
  // The gateway layer logs the key as ****, the raw response, and the result and result_message
  // read from it.
  EXPECT_EQ(Block(Own({"DataWhatsapp.WhatsappEnviaMensagem:", "DataWhatsapp.EnviaTexto:", "DataWhatsGW.EnviaTexto:"}),
                  "DataWhatsGW.EnviaTexto"),
            (Lines{"DataWhatsGW.EnviaTexto:", "-apikey= ****;", "-phone_number= 556133330000;",
                   "-contact_phone_number= 556188887777;", "-message_body= Olá \"cliente\"??Linha 2;",
                   "-message_custom_id= " + Id() + ";", "-Prepara: Parâmetro(s) de envio;",
                   "-Prepara: Componente de envio;", "-Executa: Envio da requsição;", "-Verifica: Resultado;",
                   "-Response= {\"result\": \"success\", \"result_message\": \"Mensagem recebida.\"};",
                   "-Result= success;", "-Result_message= Mensagem recebida.;", "DataWhatsGW.EnviaTexto = Sim;",
                   "DataWhatsGW.EnviaTexto;"}));
}

TEST_F(WhatsappEnviaTest, AStoredFileGoesAsADocumentWithItsTypeByTheExactExtension) {
  struct Caso {
    const char* nome;
    const char* mime;
  };
  // The type comes from an exact, case-sensitive match on the extension. .pdf gives
  // application/pdf, while .PDF and an unknown extension both fall back to
  // application/octet-stream.
  for (const Caso& c : {Caso{"nota.pdf", "application/pdf"}, Caso{"NOTA.PDF", "application/octet-stream"},
                        Caso{"planilha.xlsx", "application/octet-stream"}}) {
    SCOPED_TRACE(c.nome);
    // The 13-byte prefix holds a NUL and a 0xff byte, so the file must be read and encoded as
    // binary. The name is appended so that each case's file differs.
    const std::string conteudo = std::string("%PDF-1.4 ç\0\xff", 13) + c.nome;
    WriteFileText(Documentos() + c.nome, conteudo);
    ASSERT_TRUE(Whats.WhatsappGravaMensagem(TArquivo{c.nome, Documentos(), "", 0, ""}, "556188887777")) << Log();
    const std::size_t antes = Stub.Requests().size();
    Mark();
    ASSERT_TRUE(Whats.WhatsappEnviaMensagem(Whats.FWhatsappMesgId)) << Log();
    const auto pedidos = Stub.Requests();
    ASSERT_EQ(pedidos.size(), antes + 1);
    EXPECT_EQ(pedidos.back().Body, CorpoArquivo(ChaveNoCorpo, Id(), c.nome, c.mime, conteudo));
    EXPECT_TRUE(Logged("-FileMimeType = " + std::string(c.mime) + ";"));
    EXPECT_TRUE(Logged("-FileBase64 = " + Base64Encode(conteudo) + ";"));
    // The newest recorded body is the same document body with **** in place of the key.
    EXPECT_EQ(Dados.Value("SELECT CAST(TXT AS VARCHAR(2000)) FROM API_REQUISICAO_CORPO ORDER BY ID_APIREQUISICAO DESC"),
              CorpoArquivo("****", Id(), c.nome, c.mime, conteudo));
    EXPECT_EQ(Enviado(Whats.FWhatsappMesgId), "1");
  }
}

TEST_F(WhatsappEnviaTest, ARefusalOrAnUnreadableAnswerLeavesTheMessagePending) {
  struct Caso {
    std::function<void()> prepara;
    std::string linha;
  };
  // Each case makes the stub answer differently: a refusal in lower or mixed case, the queda,
  // texto and sem_result modes. In every case ENVIADO must stay at 0 and no "= Sim" line may
  // appear.
  const std::vector<Caso> casos = {
      {[&] { Stub.Result("fail"); },
       "=Resultado não confirmado. [{\"RESULT\": \"FAIL\", \"RESULT_MESSAGE\": \"NãO ENVIADO.\"}];"},
      {[&] { Stub.Result("FaIl"); },
       "=Resultado não confirmado. [{\"RESULT\": \"FAIL\", \"RESULT_MESSAGE\": \"NãO ENVIADO.\"}];"},
      {[&] { Stub.Mode("queda"); }, "=Requisição não enviada;"},
      {[&] { Stub.Mode("texto"); }, "-Erro = A resposta do WhatsGW não é um objeto JSON;"},
      {[&] { Stub.Mode("sem_result"); }, "-Erro = A resposta do WhatsGW não traz o texto \"result\";"},
  };
  MensagemTexto(7, "Oi");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.linha);
    c.prepara();
    Mark();
    EXPECT_FALSE(Whats.WhatsappEnviaMensagem(7));
    // On a failure only the last 3000 characters of the log are printed.
    EXPECT_TRUE(Logged(c.linha)) << Log().substr(Log().size() - 3000);
    EXPECT_FALSE(Logged("DataWhatsapp.WhatsappEnviaMensagem = Sim;"));
    EXPECT_EQ(Enviado(7), "0");
  }
  // The stub records one request per case, the queda case included.
  EXPECT_EQ(Stub.Requests().size(), casos.size());
}

TEST_F(WhatsappEnviaTest, AFileThatNoLongerLiesUnderTheAllowedFoldersIsNotRead) {
  TempFolder fora;
  WriteFileText(fora.Path() + "segredo.txt", "segredo");
  WriteFileText(Documentos() + "nota.pdf", "%PDF");
  ASSERT_TRUE(Whats.WhatsappGravaMensagem(TArquivo{"nota.pdf", Documentos(), "", 0, ""}, "556188887777"));
  // After registration the file was swapped for a link to a file outside.
  fs::remove(Documentos() + "nota.pdf");
  fs::create_symlink(fora.Path() + "segredo.txt", Documentos() + "nota.pdf");
  // And a row written by another program names a file outside directly.
  Dados.Run("INSERT INTO WHATSAPP_MENSAGEM (ID_WHATSAPPMSG, ID_CONFIGWHATS, DATAHORA, DE, PARA, TIPO, ENVIADO) VALUES "
            "(90, 5, CURRENT_TIMESTAMP, '556133330000', '556188887777', 1, 0); "
            "INSERT INTO WHATSAPP_ARQUIVO (ID_WHATSAPPMSG, NOME, TIPO, ARQUIVO) VALUES (90, 'x', '1', '" +
            fora.Path() + "segredo.txt');");
  // The folder rule is applied again at send time, on the real path. The registered file now
  // resolves outside through the link, and row 90 names an outside file directly. Both are refused
  // before the file is read, so no request is made and the secret never reaches the log.
  for (const int id : {Whats.FWhatsappMesgId, 90}) {
    SCOPED_TRACE(id);
    Mark();
    EXPECT_FALSE(Whats.WhatsappEnviaMensagem(id));
    EXPECT_TRUE(Logged("-Arquivo fora das pastas permitidas;"));
    EXPECT_EQ(Enviado(id), "0");
  }
  EXPECT_TRUE(Stub.Requests().empty());
  EXPECT_EQ(Log().find("c2VncmVkbw"), std::string::npos);  // Base64 of the file's text
}

// The service's own files never leave, even when the setting allows the whole disk: a row
// written by another program may name any path.
TEST_F(WhatsappEnviaTest, TheServicesSettingsSecretsDatabasesDumpsAndLogsAreNeverSent) {
  // The service's own files are created under the program folder and in backup-like paths under
  // the documents folder.
  WriteFileText(Program.Path() + "Segredos.ini", "[SMTP]\nSenha=segredo\n");
  WriteFileText(Program.Path() + "Log/TirselSvcBackup20240515.log", "log");
  WriteFileText(Program.Path() + "Temp/parcial.zip", "zip");
  WriteFileText(Documentos() + "Backup/2024/05/14/20240514220000.zip", "zip");
  WriteFileText(Documentos() + "Loja/Backup/Semana/Terça.zip", "zip");
  WriteFileText(Documentos() + "copia/DADOS.fbk", "dump");
  WriteFileText(Documentos() + "copia/Velho.FDB", "banco");
  // A link inside the documents folder leads to the program's Config.ini.
  fs::create_symlink(Program.Path() + "Config.ini", Documentos() + "config.txt");
  // The last entry reaches Config.ini by climbing out of the documents folder with .. and coming
  // back down through the program path made relative to the root.
  const std::vector<std::string> arquivos = {
      Program.Path() + "Config.ini",
      Program.Path() + "Segredos.ini",
      PastaBase() + "DADOS.FDB",
      PastaBase() + "XML.FDB",
      Program.Path() + "Log/TirselSvcBackup20240515.log",
      Program.Path() + "Temp/parcial.zip",
      Documentos() + "Backup/2024/05/14/20240514220000.zip",
      Documentos() + "Loja/Backup/Semana/Terça.zip",
      Documentos() + "copia/DADOS.fbk",
      Documentos() + "copia/Velho.FDB",
      Documentos() + "config.txt",
      Documentos() + "../../" + fs::relative(Program.Path(), "/").string() + "/Config.ini",
  };
  // The setting allows the whole disk as well as the documents folder, so only the rule on the
  // service's own files can refuse these paths.
  ASSERT_TRUE(Session.Parametros().GravaParametro("WhatsappPastasPermitidas", "/;" + Documentos()));
  for (std::size_t i = 0; i < arquivos.size(); ++i) {
    SCOPED_TRACE(arquivos[i]);
    const std::string id = std::to_string(100 + i);
    Dados.Run("INSERT INTO WHATSAPP_MENSAGEM (ID_WHATSAPPMSG, ID_CONFIGWHATS, DATAHORA, DE, PARA, TIPO, ENVIADO) "
              "VALUES (" + id + ", 5, CURRENT_TIMESTAMP, '556133330000', '556188887777', 1, 0); "
              "INSERT INTO WHATSAPP_ARQUIVO (ID_WHATSAPPMSG, NOME, TIPO, ARQUIVO) VALUES (" + id + ", 'x', '1', '" +
              arquivos[i] + "');");
    Mark();
    EXPECT_FALSE(Whats.WhatsappEnviaMensagem(100 + static_cast<int>(i)));
    // The refusal line names each path as it was written in the row, not as it resolves.
    EXPECT_TRUE(Logged("-Arquivo restrito do serviço (configuração, segredos, banco de dados, backup ou log): " +
                       arquivos[i] + ";"));
    EXPECT_EQ(Enviado(100 + static_cast<int>(i)), "0");
    // Refused at registration too.
    EXPECT_FALSE(Whats.WhatsappGravaMensagem(
        TArquivo{fs::path(arquivos[i]).filename().string(), fs::path(arquivos[i]).parent_path().string() + "/", "", 0,
                 ""},
        "556188887777"));
  }
  EXPECT_TRUE(Stub.Requests().empty());
  EXPECT_EQ(Dados.Value("SELECT COUNT(*) FROM WHATSAPP_MENSAGEM"), std::to_string(arquivos.size()));
}

TEST_F(WhatsappEnviaTest, ProvidersWithoutASendingOfTheirOwnRefuseAndTheMessageStaysPending) {
  struct Caso {
    TApi api;
    bool linhaPropria;  // "-Provedor sem envio disponível: <api>;"
  };
  MensagemTexto(7, "Oi");
  // Only apiTirsel and apiConnectZap log the provider line. apiNenhuma and apiGoogleFCM fail
  // without it.
  for (const Caso& c : {Caso{apiTirsel, true}, Caso{apiConnectZap, true}, Caso{apiNenhuma, false},
                        Caso{apiGoogleFCM, false}}) {
    SCOPED_TRACE(c.api);
    // The provider is switched by changing API in the account row directly.
    Dados.Run("UPDATE WHATSAPP_CONFIG SET API = " + std::to_string(c.api) + ";");
    Mark();
    EXPECT_FALSE(Whats.WhatsappEnviaMensagem(7));
    EXPECT_EQ(Logged("-Provedor sem envio disponível: " + ApiToString(c.api) + ";"), c.linhaPropria) << Log();
    EXPECT_EQ(Enviado(7), "0");
    // Only the gateway checks numbers.
    Whats.SetIdConf(0);
    // The number check must also fail for each of these providers.
    EXPECT_FALSE(Whats.ComandoChecaNumeros("556188887777"));
  }
  // None of the providers reached the gateway.
  EXPECT_TRUE(Stub.Requests().empty());
}

TEST_F(WhatsappEnviaTest, RegisterAndSendKeepsTheNewIdentifierAndTheInteractiveFormIsRefused) {
  // This form registers and sends in one call; false selects the non-interactive path, and the new
  // id is kept in FWhatsappMesgId.
  ASSERT_TRUE(Whats.WhatsappEnviaMensagem("Pedido pronto", "61988887777", false)) << Log();
  EXPECT_GT(Whats.FWhatsappMesgId, 0);
  EXPECT_EQ(Enviado(Whats.FWhatsappMesgId), "1");
  ASSERT_EQ(Stub.Requests().size(), 1u);
  EXPECT_NE(Stub.Requests()[0].Body.find("\"message_custom_id\":\"" + Id() + "\""), std::string::npos);

  WriteFileText(Documentos() + "nota.pdf", "%PDF");
  Mark();
  // With true, the text form and the file form are both refused at once, before anything is
  // registered. The count stays at 1 and no request is added.
  EXPECT_FALSE(Whats.WhatsappEnviaMensagem("Pedido pronto", "61988887777", true));
  EXPECT_FALSE(Whats.WhatsappEnviaMensagem(TArquivo{"nota.pdf", Documentos(), "", 0, ""}, "61988887777", true));
  EXPECT_EQ(Own({"DataWhatsapp.WhatsappEnviaMensagem:"}),
            (Lines{"DataWhatsapp.WhatsappEnviaMensagem:", "-Janela de mensagem do WhatsApp não disponível no serviço;",
                   "DataWhatsapp.WhatsappEnviaMensagem;", "DataWhatsapp.WhatsappEnviaMensagem:",
                   "-Janela de mensagem do WhatsApp não disponível no serviço;",
                   "DataWhatsapp.WhatsappEnviaMensagem;"}));
  EXPECT_EQ(Dados.Value("SELECT COUNT(*) FROM WHATSAPP_MENSAGEM"), "1");
  EXPECT_EQ(Stub.Requests().size(), 1u);
}

}  // namespace
