/*
 * Renders the sample NFC-e receipt XML to PDF through RenderizaDocumentoFiscal and reads it back
 * with the PdfFerramentas helpers: text, page count, page size and QR code content. Variants of
 * the XML are edited as strings and written to a TempFolder before rendering.
 */
#include <gtest/gtest.h>

#include <string>

#include "printing/PdfFerramentas.h"
#include "printing/RenderizaDocumentoFiscal.h"
#include "support/TempFolder.h"

TEST(Danfce, ReceiptHoldsTheSaleAndItsQrCodeDecodesToTheUrl) {
  TempFolder pasta;
  const std::string pdf = pasta.Path() + "nfce.pdf";
  std::string erro;
  ASSERT_TRUE(RenderizaDocumentoFiscal(DadosTeste("nfce-65.xml"), pdf, TOpcoesDanfe{}, erro)) << erro;

  const std::string texto = TextoPdf(pdf);
  // The key is compared on text with spaces removed, since the receipt may print it in groups.
  EXPECT_NE(SemEspacos(texto).find("52261112345678000195650010000000421123456781"), std::string::npos) << texto;
  for (const char* esperado :
       {"Comércio de Utilidades Araguaia Ltda", "Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica",
        "Café torrado e moído 500g", "Pão de queijo congelado 1kg", "2,000 UN x 18,90", "37,80", "24,50",
        "Valor a Pagar R$", "60,00", "Dinheiro", "PIX", "Troco R$", "10,00", "Desconto R$", "2,30",
        "CPF: 123.456.789-09", "Maria da Conceição Araújo", "NFC-e nº 42 Série 1 05/11/2026 18:42:07",
        "Protocolo de autorização: 152260009876543", "www.sefaz.go.gov.br/nfce/consulta",
        "Consulta via leitor de QR Code", "Obrigado pela preferência!", "11,25"}) {
    EXPECT_NE(texto.find(esperado), std::string::npos) << esperado << " falta em:\n" << texto;
  }
  EXPECT_EQ(PaginasPdf(pdf), 1);
  // 80 mm wide, as long as the receipt.
  EXPECT_EQ(TamanhoPaginaPdf(pdf).rfind("226.77", 0), 0u) << TamanhoPaginaPdf(pdf);
  // The QR code on page 1 must decode to the consultation URL with its parameters, prefixed by the
  // code type.
  EXPECT_EQ(CodigosPdf(pdf, 1),
            std::vector<std::string>{"QR-Code:https://nfeweb.sefaz.go.gov.br/nfeweb/sites/nfce/danfeNFCe?p="
                                     "52261112345678000195650010000000421123456781|2|1|1|"
                                     "A1B2C3D4E5F60718293A4B5C6D7E8F9012345678"});
}

TEST(Danfce, AnonymousConsumerAndHomologationAreSaid) {
  TempFolder pasta;
  std::string xml = ReadFileText(DadosTeste("nfce-65.xml"));
  const std::size_t dest = xml.find("<dest>");
  // Removes the whole consumer element; 7 is the length of "</dest>".
  xml.erase(dest, xml.find("</dest>") + 7 - dest);
  // 16 is the length of "<tpAmb>1</tpAmb>"; the ambient value 2 must bring the homologation
  // warning.
  xml.replace(xml.find("<tpAmb>1</tpAmb>"), 16, "<tpAmb>2</tpAmb>");
  WriteFileText(pasta.Path() + "anonima.xml", xml);
  TOpcoesDanfe opcoes;
  opcoes.Copias = 3;
  std::string erro;
  ASSERT_TRUE(RenderizaDocumentoFiscal(pasta.Path() + "anonima.xml", pasta.Path() + "anonima.pdf", opcoes, erro));

  const std::string texto = TextoPdf(pasta.Path() + "anonima.pdf");
  EXPECT_NE(texto.find("CONSUMIDOR NÃO IDENTIFICADO"), std::string::npos) << texto;
  EXPECT_NE(texto.find("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"), std::string::npos) << texto;
  // Three copies give three pages, one receipt each.
  EXPECT_EQ(PaginasPdf(pasta.Path() + "anonima.pdf"), 3);
}

// Cutting a word wider than the line was cubic in its length: a receipt with this one
// took more than 20 minutes. And the receipt's length was measured with hinted font
// metrics but drawn without them, so lines filled to the brim ran off its foot.
TEST(Danfce, LongUnbrokenWordIsPrintedWholeOnFullLines) {
  TempFolder pasta;
  std::string palavra;
  // Each piece is ten letters and a ten-digit number, 20 characters, so 1000 of them make 20,000.
  for (int i = 0; i < 1000; ++i) palavra += "ABCDEFGHIJ" + std::to_string(1000000000 + i);
  ASSERT_EQ(palavra.size(), 20000u);
  std::string xml = ReadFileText(DadosTeste("nfce-65.xml"));
  const std::string obrigado = "Obrigado pela preferência!";
  xml.replace(xml.find(obrigado), obrigado.size(), palavra);
  WriteFileText(pasta.Path() + "palavra.xml", xml);
  const std::string pdf = pasta.Path() + "palavra.pdf";
  std::string erro;
  ASSERT_TRUE(RenderizaDocumentoFiscal(pasta.Path() + "palavra.xml", pdf, TOpcoesDanfe{}, erro)) << erro;
  const std::string texto = TextoPdf(pdf);
  // The word must come back whole once the line breaks are taken out.
  EXPECT_NE(SemEspacos(texto).find(palavra), std::string::npos) << texto;
  // No ellipsis, so none of the word was cut.
  EXPECT_EQ(texto.find("…"), std::string::npos) << texto;
}
