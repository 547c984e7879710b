/*
 * Tests the fiscal module's XML store and its exports against the demo shop. Texts go in by access
 * key through ArquivaXML and come back as files through ChaveToArquivoXML and ArquivoFromXML, as a
 * temp file through StringToXML, or as PDFs once a report is configured. Each test gets a started
 * session and one module from the fixture. Log checks call Mark before the calls they watch and
 * Linhas after them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "commands/OperacaoFixture.h"
#include "runtime/Folders.h"
#include "support/BuildPaths.h"
#include "support/TempFolder.h"

namespace {

// Adds a scratch folder and Guarda, which stores a text the way the product does: it writes the
// text to a file, then archives that file with replacement on, failing the test if the archive is
// refused.
class OperacaoXmlTest : public OperacaoFixture {
 protected:
  // Stores the text under the key through the module, as the product does.
  void Guarda(const std::string& chave, const std::string& texto) {
    const std::string arquivo = Pasta.Path() + "guardar.xml";
    WriteFileText(arquivo, texto);
    ASSERT_TRUE(Operacao.ArquivaXML(chave, arquivo, true));
  }

  TempFolder Pasta;
};

// Bytes as the tax authority sends them: a BOM-less UTF-8 declaration, CR LF, tabs, text
// that an XML writer would re-encode.
const std::string kNota = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<nfeProc versao=\"4.00\">\r\n\t<NFe>"
                          "<xNome>Papelaria Ipê &amp; Cia</xNome><obs a='1'  b=\"2\"/></NFe>\r\n</nfeProc>\r\n";

TEST_F(OperacaoXmlTest, ArquivaXMLKeepsTheStoredFileUnlessToldToReplace) {
  const std::string chave = Chave("55");
  const std::string arquivo = Pasta.Path() + "nota.xml";
  WriteFileText(arquivo, "primeira");
  // With replacement off and no stored row yet, the file is stored, and UltimoArquivoXML reports
  // the path it was given.
  ASSERT_TRUE(Operacao.ArquivaXML(chave, arquivo, false));
  EXPECT_EQ(Operacao.UltimoArquivoXML(), arquivo);

  WriteFileText(arquivo, "segunda");
  // With replacement off on a key already stored, the call still reports success but keeps the
  // first text; only the call with replacement on takes the new one.
  EXPECT_TRUE(Operacao.ArquivaXML(chave, arquivo, false));
  EXPECT_EQ(ArquivoGuardado(chave), "primeira");
  EXPECT_TRUE(Operacao.ArquivaXML(chave, arquivo, true));
  EXPECT_EQ(ArquivoGuardado(chave), "segunda");

  Mark();
  // A missing source fails even with replacement on; the block logs its three inputs, with true
  // written as Sim, then the failed existence check.
  EXPECT_FALSE(Operacao.ArquivaXML(chave, Pasta.Path() + "falta.xml", true));
  EXPECT_EQ(Linhas("ArquivaXML"),
            (std::vector<std::string>{"DataOperacao.ArquivaXML:", "-FChave:" + chave + ";",
                                      "-FPathXml:" + Pasta.Path() + "falta.xml;", "-FSubstituir:Sim;",
                                      "-not FileExists(" + Pasta.Path() + "falta.xml);", "DataOperacao.ArquivaXML;"}));
}

TEST_F(OperacaoXmlTest, MalformedKeysAreRefusedBeforeSqlOrPath) {
  // Stored under a key with a leading zero: its numeric value is that of the 43 digits.
  const std::string guardada = "0" + Chave("55").substr(1);
  Guarda(guardada, kNota);
  const std::string destino = Pasta.Path() + "saida.xml";
  // All of these are refused by form: 43 digits, a leading space, 45 digits, SQL text, a relative
  // path, 43 digits plus a newline (44 characters, so length alone is not enough) and the empty
  // string.
  for (const std::string& chave : {guardada.substr(1), " " + guardada.substr(1), guardada + "0",
                                   std::string("1' OR '1'='1"), std::string("../../etc/passwd"),
                                   guardada.substr(0, 43) + "\n", std::string()}) {
    SCOPED_TRACE(chave);
    Mark();
    EXPECT_EQ(Operacao.ChaveToArquivoXML(chave, destino), "");
    EXPECT_EQ(Operacao.ChaveToArquivoXML(chave, ""), "");
    // guardar.xml still exists from Guarda, so this failure comes from the key alone.
    EXPECT_FALSE(Operacao.ArquivaXML(chave, Pasta.Path() + "guardar.xml", true));
    const auto linhas = Linhas("ChaveToArquivoXML");
    EXPECT_EQ(std::count(linhas.begin(), linhas.end(), "-Chave de acesso inválida;"), 2);
    EXPECT_FALSE(std::filesystem::exists(destino));
  }
  // The stored key still resolves, so every refusal above came from the key's form and not from an
  // empty store.
  EXPECT_EQ(Operacao.ChaveToArquivoXML(guardada, destino), destino);
}

TEST_F(OperacaoXmlTest, ChaveToArquivoXMLWritesTheStoredBytes) {
  const std::string chave = Chave("55");
  // An event identifier made of the ID prefix, the 44-digit key and a two-digit suffix, 54
  // characters in all, is accepted as a key of its own.
  const std::string evento = "ID110111" + chave + "01";
  Guarda(chave, kNota);
  Guarda(evento, "<evento/>");
  const std::string destino = Pasta.Path() + "202403 NFe Autorizadas/" + chave + "-NFe.xml";
  EXPECT_EQ(Operacao.ChaveToArquivoXML(chave, destino), destino);
  // The file is compared byte for byte: CR LF, tabs, the double space and the entity all survive,
  // so the stored text is written out as it is.
  EXPECT_EQ(ReadFileText(destino), kNota);
  // An existing file is replaced whole.
  EXPECT_EQ(Operacao.ChaveToArquivoXML(evento, destino), destino);
  EXPECT_EQ(ReadFileText(destino), "<evento/>");

  Mark();
  EXPECT_EQ(Operacao.ChaveToArquivoXML(Chave("55", "000000999"), destino), "");
  const auto linhas = Linhas("ChaveToArquivoXML");
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "-Registro não encontrado;"), linhas.end());
}

TEST_F(OperacaoXmlTest, WithoutAFileNameTheKeysModelChoosesTheFolder) {
  struct Case {
    std::string chave, arquivo;
    int modelo;
  };
  const std::string nome = "Papelaria Ipê Comércio de Artigos Ltda";
  const std::string nfe = Chave("55"), nfce = Chave("65"), id = "ID110111" + Chave("55") + "01";
  // Model 55 keys, including the event identifier whose embedded key is model 55, go under the
  // documents folder by company name; the model 65 key goes under the executable's Arquivos tree
  // in NFCe/NFCe. The ModeloDF check shows that the model read from the key is left in the
  // module's configuration.
  for (const Case& c : {Case{nfe, Documentos.Path() + nome + "/" + nfe + "-nfe.xml", 55},
                        Case{nfce, PastaExec() + "Arquivos/" + nome + "/NFCe/NFCe/" + nfce + "-nfe.xml", 65},
                        Case{id, Documentos.Path() + nome + "/" + id + "-nfe.xml", 55}}) {
    SCOPED_TRACE(c.chave);
    Guarda(c.chave, kNota + c.chave);
    EXPECT_EQ(Operacao.ChaveToArquivoXML(c.chave, ""), c.arquivo);
    EXPECT_EQ(ReadFileText(c.arquivo), kNota + c.chave);
    EXPECT_EQ(Operacao.ConfiguracoesNFe().Geral.ModeloDF, c.modelo);
  }
}

TEST_F(OperacaoXmlTest, IdArquivoFromNFCeFollowsTheStatus) {
  const std::string chave = Chave("65");
  Dados.Run(
      "INSERT INTO NFCE (ID_NFCE, CHAVE, ID_STATUSNFCE) VALUES (1, '" + chave + "', 100);"
      "INSERT INTO NFCE (ID_NFCE, CHAVE, ID_STATUSNFCE) VALUES (2, '', 100);"
      "INSERT INTO NFCE_EVENTO (ID_NFCE, TP_EVENTO, DATAHORA, CONFIRMADO, ID_ARQUIVO)"
      " VALUES (2, '102', '2024-03-01 10:00', 0, 'IDNAOCONF');"
      "INSERT INTO NFCE_EVENTO (ID_NFCE, TP_EVENTO, DATAHORA, CONFIRMADO, ID_ARQUIVO)"
      " VALUES (2, '102', '2024-03-01 09:00', 1, '  IDCONF  ');"
      "INSERT INTO NFCE (ID_NFCE, CHAVE, ID_STATUSNFCE) VALUES (3, NULL, 150);"
      "INSERT INTO NFCE_EVENTO (ID_NFCE, TP_EVENTO, DATAHORA, CONFIRMADO, ID_ARQUIVO)"
      " VALUES (3, '102', '2024-03-01 09:00', 1, '');"
      "INSERT INTO NFCE_EVENTO (ID_NFCE, TP_EVENTO, DATAHORA, CONFIRMADO, ID_ARQUIVO)"
      " VALUES (3, '102', '2024-03-01 08:00', 0, 'IDANTIGO');"
      "INSERT INTO NFCE (ID_NFCE, CHAVE, ID_STATUSNFCE) VALUES (4, '" + chave + "', 101);"
      "INSERT INTO NFCE_EVENTO (ID_NFCE, TP_EVENTO, DATAHORA, CONFIRMADO, ID_ARQUIVO)"
      " VALUES (4, '110111', '2024-03-02 10:00', 1, 'IDCANC2');"
      "INSERT INTO NFCE_EVENTO (ID_NFCE, TP_EVENTO, DATAHORA, CONFIRMADO, ID_ARQUIVO)"
      " VALUES (4, '110111', '2024-03-01 10:00', 1, 'IDCANC1');"
      "INSERT INTO NFCE_EVENTO (ID_NFCE, TP_EVENTO, DATAHORA, CONFIRMADO, ID_ARQUIVO)"
      " VALUES (4, '102', '2024-03-03 10:00', 1, 'IDINU');"
      "INSERT INTO NFCE (ID_NFCE, CHAVE, ID_STATUSNFCE) VALUES (5, NULL, 102);"
      "INSERT INTO NFCE_EVENTO (ID_NFCE, TP_EVENTO, DATAHORA, CONFIRMADO, ID_ARQUIVO)"
      " VALUES (5, '102', '2024-03-03 10:00', 1, 'IDINUTIL');"
      "INSERT INTO NFCE (ID_NFCE, CHAVE, ID_STATUSNFCE) VALUES (6, '" + chave + "', 204);");
  struct Case {
    int id;
    std::string resultado;
  };
  // Ids 1 and 6 give the key. Id 2, status 100 with an empty key, gives its confirmed event's
  // identifier trimmed, even though an unconfirmed event is later. Id 3 gives IDANTIGO because its
  // confirmed event's identifier is empty. Id 4, status 101, gives the latest 110111 event and
  // ignores a later 102. Id 5 gives its event's identifier. An unknown id gives empty.
  for (const Case& c : {Case{1, chave}, Case{2, "IDCONF"}, Case{3, "IDANTIGO"}, Case{4, "IDCANC2"},
                        Case{5, "IDINUTIL"}, Case{6, chave}, Case{99, ""}}) {
    EXPECT_EQ(Operacao.IdArquivoFromNFCe(c.id), c.resultado) << c.id;
  }
}

TEST_F(OperacaoXmlTest, StringToXMLWritesOnlyWellFormedXmlAndReadsNothingOutside) {
  const std::string temp = PastaExec() + "Temp/temp.xml";
  // A well-formed text goes to the fixed Temp/temp.xml under the executable's folder, and that
  // path comes back.
  EXPECT_EQ(Operacao.StringToXML(kNota), temp);
  EXPECT_NE(ReadFileText(temp).find("<xNome>Papelaria Ipê &amp; Cia</xNome>"), std::string::npos);

  for (const std::string& invalido : {std::string("<nfeProc><NFe></nfeProc>"), std::string("texto"), std::string()}) {
    EXPECT_EQ(Operacao.StringToXML(invalido), "") << invalido;
  }

  const std::string segredo = Pasta.Path() + "segredo.txt";
  WriteFileText(segredo, "SEGREDO-DO-SERVIDOR");
  const std::string xxe = "<?xml version=\"1.0\"?>\n<!DOCTYPE nfe [<!ENTITY xxe SYSTEM \"file://" + segredo +
                          "\">]>\n<nfe><xNome>&xxe;</xNome></nfe>\n";
  // A document type declaration is refused: nothing it declares is read or written.
  EXPECT_EQ(Operacao.StringToXML(xxe), "");
  // After the refusal, neither the declaration nor the secret file's text may appear in the temp
  // file or in the log.
  EXPECT_EQ(ReadFileText(temp).find("xxe"), std::string::npos);
  EXPECT_EQ(ReadFileText(temp).find("SEGREDO"), std::string::npos);
  EXPECT_EQ(Log().find("SEGREDO"), std::string::npos);
}

TEST_F(OperacaoXmlTest, ArquivoXMLToArquivoPDFPrintsBothKindsAndNothingForAnotherXml) {
  struct Caso {
    const char* Amostra;
    bool Consumidor;
  };
  for (const Caso caso : {Caso{"nfe-55.xml", false}, Caso{"nfce-65.xml", true}}) {
    SCOPED_TRACE(caso.Amostra);
    const std::string xml = Pasta.Path() + "impressos/" + caso.Amostra;
    std::filesystem::create_directories(Pasta.Path() + "impressos");
    std::filesystem::copy_file(std::string(TIRSEL_PRINTING_DATA) + "/" + caso.Amostra, xml);
    ASSERT_TRUE(caso.Consumidor ? Operacao.ConfiguraDANFCe() : Operacao.ConfiguraDANFe());
    const std::string pdf = std::filesystem::path(xml).replace_extension(".pdf").string();
    // With no destination given, the PDF takes the XML's path with the .pdf extension.
    EXPECT_EQ(Operacao.ArquivoXMLToArquivoPDF(xml, ""), pdf);
    EXPECT_EQ(ReadFileText(pdf).substr(0, 5), "%PDF-");
    // The layout named by the configured report template, no fallback.
    EXPECT_NE(Log().find(caso.Consumidor ? "-Layout = DANFeNFCe;" : "-Layout = DANFeRetratoNovo;"), std::string::npos);
  }

  // Not an invoice: no PDF, the renderer's reason in the log, and a PDF of an earlier
  // run at that name is not taken for this one's.
  const std::string xml = Pasta.Path() + "nota.xml";
  WriteFileText(xml, kNota);
  ASSERT_TRUE(Operacao.ConfiguraDANFe());
  Mark();
  EXPECT_EQ(Operacao.ArquivoXMLToArquivoPDF(xml, ""), "");
  EXPECT_FALSE(std::filesystem::exists(Pasta.Path() + "nota.pdf"));
  EXPECT_NE(Log().find("-Erro = O XML não é de uma NF-e nem de uma NFC-e (" + xml + ");"), std::string::npos);
  // A stale PDF at the target name must not be taken for output: the second call still returns
  // empty.
  WriteFileText(Pasta.Path() + "nota.pdf", "%PDF- de ontem");
  EXPECT_EQ(Operacao.ArquivoXMLToArquivoPDF(xml, ""), "");
  EXPECT_EQ(Linhas("ArquivoXMLToArquivoPDF").back(), "DataOperacao.ArquivoXMLToArquivoPDF;");
}

TEST_F(OperacaoXmlTest, TheOperationsNothingCallsWriteWhereTheProductDoes) {
  const std::string chave = Chave("55");
  Guarda(chave, kNota);
  const std::string nome = "Papelaria Ipê Comércio de Artigos Ltda";
  // Year and month from the key (yyMM = 2403).
  const std::string terceiros = Documentos.Path() + nome + "/Terceiros/2024/03/" + chave + "-nfe.xml";
  // The stored text is copied to the third-party folder under the key's year and month, and that
  // path is returned.
  EXPECT_EQ(Operacao.ArquivoFromXML(chave), terceiros);
  EXPECT_EQ(ReadFileText(terceiros), kNota);
  EXPECT_EQ(Operacao.ArquivoFromXML("ID110111" + chave), "");
  EXPECT_NE(Operacao.StringFromXML(terceiros).find("<xNome>Papelaria Ipê &amp; Cia</xNome>"), std::string::npos);
  EXPECT_EQ(Operacao.ChaveToArquivoPDF(chave, ""), "");

  // Both CT-e setups must succeed before the configuration is read; it holds state GO and a
  // certificate named after the company under the executable's Arquivos tree.
  ASSERT_TRUE(Operacao.ConfiguraCTe());
  ASSERT_TRUE(Operacao.ConfiguraDACTe());
  EXPECT_EQ(Operacao.ConfiguracoesCTe().UF, "GO");
  EXPECT_EQ(Operacao.ConfiguracoesCTe().ArquivoPFX,
            PastaExec() + "Arquivos/" + nome + "/Certificado Digital/" + nome + ".pfx");
}

}  // namespace
