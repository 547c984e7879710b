/*
 * Covers WhatsappGravaMensagem, which stores a text or file message as pending without sending it.
 * Each message gets a row in WHATSAPP_MENSAGEM and a WHATSAPP_TEXTO or WHATSAPP_ARQUIVO row. The
 * tests check the stored rows and how the recipient is normalised under the treat and verify
 * parameters. They also check the allowed-folder rule for files and the list form, which stores
 * one message per number for the text and for each file.
 */
#include <gtest/gtest.h>

#include <string>

#include "WhatsappFixture.h"
#include "common/FileHelpers.h"
#include "runtime/Folders.h"
#include "support/TempFolder.h"

namespace {

class WhatsappGravaTest : public WhatsappFixture {
 protected:
  // Only the log lines of the registration operation written since Mark.
  Lines GravaLines() const { return Own({"DataWhatsapp.WhatsappGravaMensagem:"}); }
  std::string Mensagens() const { return Dados.Value("SELECT COUNT(*) FROM WHATSAPP_MENSAGEM"); }
};

TEST_F(WhatsappGravaTest, ATextIsStoredPendingWithTheAccountAndTheRecipientNormalised) {
  // Another program took identifiers before: the message's is the value taken for it.
  Dados.Run("SET GENERATOR GEN_ID_WHATSAPPMSG TO 41;");
  Mark();
  ASSERT_TRUE(Whats.WhatsappGravaMensagem("Olá \"cliente\"\r\nLinha 2", "61988887777")) << Log();
  EXPECT_EQ(Whats.FWhatsappMesgId, 42);
  // The account, its company and its number come from configuration 5. TIPO 0 marks text, ENVIADO
  // starts at 0, and DATAHORA must lie within a minute of now.
  EXPECT_EQ(Dados.Query("SELECT ID_WHATSAPPMSG, ID_CONFIGWHATS, ID_EMITENTE, DE, PARA, TIPO, ENVIADO, "
                        "IIF(ABS(DATEDIFF(SECOND, DATAHORA, CURRENT_TIMESTAMP)) < 60, 'agora', 'outra') "
                        "FROM WHATSAPP_MENSAGEM"),
            (Rows{{"42", "5", "1", "556133330000", "556188887777", "0", "0", "agora"}}));
  EXPECT_EQ(Dados.Query("SELECT ID_WHATSAPPMSG, CAST(TEXTO AS VARCHAR(200)) FROM WHATSAPP_TEXTO"),
            (Rows{{"42", "Olá \"cliente\"\r\nLinha 2"}}));
  EXPECT_EQ(GravaLines(), (Lines{"DataWhatsapp.WhatsappGravaMensagem:", "-Verifica: Fone remetente;",
                                 "-Verifica: Destinatário;", "-Tratamento fone;", "-FFoneCodPaisPadrao = 55;",
                                 "-FFoneCodDDDPadrao = 61;", "-FPara = 556188887777;", "-Registra: Mensagem;",
                                 "-Id. mensagem = 42;", "-Registra: Texto;", "DataWhatsapp.WhatsappGravaMensagem = Sim;",
                                 "DataWhatsapp.WhatsappGravaMensagem;"}));
}

TEST_F(WhatsappGravaTest, OnlyNumbersShorterThanTwelveAreTreatedAndTheTreatParameterCanTurnItOff) {
  struct Caso {
    const char* para;
    const char* guardado;
    int tratar;
  };
  // 88887777 gets 55 and 61 prepended. The formatted number, the 13-digit one and 1234 are stored
  // as given, and with the parameter at 0 even an 11-digit number is left alone.
  for (const Caso& c : {Caso{"88887777", "556188887777", 1}, Caso{"(11) 97777-6666", "(11) 97777-6666", 1},
                        Caso{"5561988887777", "5561988887777", 1}, Caso{"1234", "1234", 1},
                        Caso{"61988887777", "61988887777", 0}}) {
    SCOPED_TRACE(c.para);
    // The parameter is written before each case, so no case depends on the one before it.
    ASSERT_TRUE(Session.Parametros().GravaParametro("WhatsappTelefoneDestinatarioTratar", c.tratar));
    ASSERT_TRUE(Whats.WhatsappGravaMensagem("oi", c.para)) << Log();
    EXPECT_EQ(Dados.Value("SELECT PARA FROM WHATSAPP_MENSAGEM WHERE ID_WHATSAPPMSG = " +
                          std::to_string(Whats.FWhatsappMesgId)),
              c.guardado);
  }
}

TEST_F(WhatsappGravaTest, TheVerifyParametersRefuseNumbersStillTooShort) {
  struct Caso {
    const char* parametro;
    const char* linha;
    const char* fone;  // the account's number
    const char* para;
  };
  // Each verify parameter is turned on alone. A recipient of 1234, or an account number of 3333,
  // is refused with its own line just before the closing line, and nothing is stored.
  for (const Caso& c : {Caso{"WhatsappTelefoneDestinatarioVerificar", "-Tamanho do telefone do destinatário inválido;",
                             "556133330000", "1234"},
                        Caso{"WhatsappTelefoneRemetenteVerificar", "-Tamanho do telefone do remetente inválido;",
                             "3333", "556188887777"}}) {
    SCOPED_TRACE(c.parametro);
    ASSERT_TRUE(Session.Parametros().GravaParametro(c.parametro, 1));
    Dados.Run(std::string("UPDATE WHATSAPP_CONFIG SET FONE = '") + c.fone + "';");
    Whats.SetIdConf(0);
    Mark();
    EXPECT_FALSE(Whats.WhatsappGravaMensagem("oi", c.para));
    const Lines linhas = GravaLines();
    ASSERT_GE(linhas.size(), 2u);
    EXPECT_EQ(linhas[linhas.size() - 2], c.linha);
    EXPECT_EQ(Mensagens(), "0");
    // The parameter is reset so that the next case tests only its own.
    ASSERT_TRUE(Session.Parametros().GravaParametro(c.parametro, 0));
  }
}

TEST_F(WhatsappGravaTest, AFileIsStoredOnlyWhenItLiesUnderTheAllowedFolders) {
  // By default the user's documents folder.
  TArquivo nota{"nota.pdf", Documentos(), "", 0, ""};
  WriteFileText(Documentos() + "nota.pdf", "%PDF-1.4");
  TempFolder fora;
  WriteFileText(fora.Path() + "segredo.txt", "x");
  TArquivo segredo{"segredo.txt", fora.Path(), "", 0, ""};

  // The stored path is the folder followed by the name, and a file message and its file row both
  // have TIPO 1.
  ASSERT_TRUE(Whats.WhatsappGravaMensagem(nota, "556188887777")) << Log();
  EXPECT_EQ(Dados.Query("SELECT M.TIPO, M.ENVIADO, A.NOME, A.TIPO, A.ARQUIVO FROM WHATSAPP_MENSAGEM M "
                        "JOIN WHATSAPP_ARQUIVO A ON A.ID_WHATSAPPMSG = M.ID_WHATSAPPMSG"),
            (Rows{{"1", "0", "nota.pdf", "1", Documentos() + "nota.pdf"}}));

  Mark();
  EXPECT_FALSE(Whats.WhatsappGravaMensagem(segredo, "556188887777"));
  EXPECT_TRUE(Logged("-Arquivo fora das pastas permitidas;")) << Log();
  EXPECT_EQ(Mensagens(), "1");

  // The setting names other folders; the product's own are then no longer implied.
  ASSERT_TRUE(Session.Parametros().GravaParametro("WhatsappPastasPermitidas", fora.Path()));
  EXPECT_TRUE(Whats.WhatsappGravaMensagem(segredo, "556188887777")) << Log();
  // Once the setting is written, the documents folder is no longer allowed, so the note accepted
  // earlier is now refused.
  EXPECT_FALSE(Whats.WhatsappGravaMensagem(nota, "556188887777"));
  EXPECT_EQ(Mensagens(), "2");
}

TEST_F(WhatsappGravaTest, TheListFormStoresTheTextAndEachFileForEveryNumber) {
  WriteFileText(Documentos() + "a.pdf", "a");
  TPesFones fones;
  TPesFonesAdd(fones, 1, 1, "61", "55", fontipWhatsapp, "", "61988887777");
  TPesFonesAdd(fones, 2, 1, "61", "55", fontipWhatsapp, "", "61977776666");
  TArquivos arquivos;
  TArquivosAdd(arquivos, "a.pdf", Documentos(), 0, "", "");
  TArquivosAdd(arquivos, "", "", 0, "", "");  // a blank path is skipped
  Mark();
  // For each number, in number order, one text message and one file message are stored; the blank
  // file entry adds nothing.
  EXPECT_TRUE(Whats.WhatsappGravaMensagem("Boleto", fones, arquivos));
  EXPECT_EQ(Dados.Query("SELECT PARA, TIPO FROM WHATSAPP_MENSAGEM ORDER BY ID_WHATSAPPMSG"),
            (Rows{{"556188887777", "0"}, {"556188887777", "1"}, {"556177776666", "0"}, {"556177776666", "1"}}));
  const Lines linhas = GravaLines();
  ASSERT_GE(linhas.size(), 4u);
  EXPECT_EQ(linhas[1], "-FTexto = Boleto;");
  // The log shows the numbers already normalised, and the blank file entry as an empty item in the
  // list.
  EXPECT_EQ(linhas[2], "-FFones = [556188887777, 556177776666];");
  EXPECT_EQ(linhas[3], "-FArquivos = [" + Documentos() + "a.pdf, ];");

  // Without a text only the files are stored.
  EXPECT_TRUE(Whats.WhatsappGravaMensagem(" ", fones, arquivos));
  EXPECT_EQ(Dados.Value("SELECT COUNT(*) FROM WHATSAPP_MENSAGEM WHERE TIPO = 1"), "4");
  EXPECT_EQ(Mensagens(), "6");
}

}  // namespace
