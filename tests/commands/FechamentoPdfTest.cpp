// The monthly closing with the printouts: a PDF beside each exported invoice, in the same
// group archive, when "MensalDANFe" / "MensalDANFCe" ask for it.
#include <gtest/gtest.h>

#include <string>

#include "commands/FechamentoFixture.h"
#include "platform/ProcessRunner.h"
#include "support/BuildPaths.h"
#include "support/TempFolder.h"

namespace {

// The printout tests' sample invoice of the model under another key.
std::string Nota(const std::string& amostra, const std::string& chaveAmostra, const std::string& chave) {
  // TIRSEL_PRINTING_DATA names the folder of the printout tests' sample invoices.
  std::string xml = ReadFileText(std::string(TIRSEL_PRINTING_DATA) + "/" + amostra);
  // Every occurrence is replaced, so the key in the Id and anywhere else in the sample matches the
  // new key.
  for (std::size_t at = xml.find(chaveAmostra); at != std::string::npos; at = xml.find(chaveAmostra, at)) {
    xml.replace(at, chaveAmostra.size(), chave);
  }
  return xml;
}

// The PDF's text without white space (pdftotext of poppler-utils).
std::string TextoPdf(const std::string& conteudo) {
  TempFolder pasta;
  WriteFileText(pasta.Path() + "d.pdf", conteudo);
  const ProcessResult r = RunProcess({"pdftotext", {pasta.Path() + "d.pdf", "-"}, {}, true});
  // Only the start is checked. A missing pdftotext fails here with a setup hint instead of failing
  // later as a missing key.
  EXPECT_TRUE(r.Started) << "pdftotext não pôde ser executado: instale poppler-utils (scripts/setup)";
  std::string texto;
  for (char c : r.StdOut) {
    // Drops spaces, line breaks and page breaks, so the key search compares characters alone.
    if (c != ' ' && c != '\n' && c != '\f') texto += c;
  }
  return texto;
}

class FechamentoPdfTest : public FechamentoFixture {
 protected:
  std::string Zip(const std::string& grupo) const { return PastaMes() + "202402 " + grupo + ".zip"; }
};

TEST_F(FechamentoPdfTest, APdfBesideEachInvoiceWhenTheParametersAskForIt) {
  const std::string nfe = Chave("55", 1), nfce = Chave("65", 10);
  const std::string cancela = std::string("ID110111") + Chave("65", 11) + "01";
  // The sample invoice keys are swapped for this test's NFe 1 and NFCe 10 keys, so the closing
  // finds them by those keys.
  const std::string xmlNFe = Nota("nfe-55.xml", "52261112345678000195550010000012341876543216", nfe);
  const std::string xmlNFCe = Nota("nfce-65.xml", "52261112345678000195650010000000421123456781", nfce);
  UpdateSQL(Session.ConXML, "UPDATE OR INSERT INTO XML (CHAVE, ARQUIVO) VALUES (:CHAVE, :ARQUIVO) MATCHING (CHAVE);",
            {nfe, xmlNFe});
  UpdateSQL(Session.ConXML, "UPDATE OR INSERT INTO XML (CHAVE, ARQUIVO) VALUES (:CHAVE, :ARQUIVO) MATCHING (CHAVE);",
            {nfce, xmlNFCe});
  Armazena(cancela);  // a cancellation's event: no invoice, so no printout
  NFe(1, "2024-02-05 10:00:00", nfe, 100);
  NFCe(10, "2024-02-03 12:00:00", nfce, 100);
  NFCe(11, "2024-02-04 12:00:00", Chave("65", 11), 101);
  Evento(11, "110111", "2024-02-04 12:10:00", 1, cancela);
  StartComArquivador();

  struct Caso {
    const char* DANFe;
    const char* DANFCe;
  };
  // Each case runs a new closing on the same data: both printouts, then only the NFCe printout,
  // then only the NFe printout.
  for (const Caso caso : {Caso{"1", "1"}, Caso{"0", "1"}, Caso{"1", "0"}}) {
    SCOPED_TRACE(std::string("MensalDANFe=") + caso.DANFe + " MensalDANFCe=" + caso.DANFCe);
    Session.Parametros().GravaParametro("MensalDANFe", caso.DANFe);
    Session.Parametros().GravaParametro("MensalDANFCe", caso.DANFCe);
    ASSERT_TRUE(Fecha("02/2024", false)) << Log();

    const Entries nfes = Extrai(Zip("NFe Autorizadas"));
    const Entries nfces = Extrai(Zip("NFCe Autorizadas"));
    EXPECT_EQ(nfes.at(nfe + "-NFe.xml"), xmlNFe);
    EXPECT_EQ(nfces.at(nfce + "-nfce.xml"), xmlNFCe);
    // Each archive holds the XML alone, or the XML plus one PDF when its parameter is "1".
    EXPECT_EQ(nfes.size(), std::string(caso.DANFe) == "1" ? 2u : 1u);
    EXPECT_EQ(nfces.size(), std::string(caso.DANFCe) == "1" ? 2u : 1u);
    // The printed PDF must carry the invoice's own key.
    if (nfes.count(nfe + "-NFe.pdf") != 0) {
      EXPECT_NE(TextoPdf(nfes.at(nfe + "-NFe.pdf")).find(nfe), std::string::npos);
    }
    if (nfces.count(nfce + "-nfce.pdf") != 0) {
      EXPECT_NE(TextoPdf(nfces.at(nfce + "-nfce.pdf")).find(nfce), std::string::npos);
    }
    // The cancellation archive never gains a PDF, whatever the parameters are.
    EXPECT_EQ(Extrai(Zip("NFCe Canceladas")), (Entries{{cancela + "-nfce-can.xml", Xml(cancela)}}));
  }
}

}  // namespace
