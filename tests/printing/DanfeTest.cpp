/*
 * Renders the sample NFe XML, and edited copies of it, to PDF through RenderizaDocumentoFiscal and
 * checks what the PdfFerramentas helpers read back: text, page count, word positions and barcodes.
 * NFeComItens builds an invoice long enough to need several sheets, and Renderiza wraps the render
 * so that a failure is reported without stopping the test. Options cover the stub's position,
 * copies and whether additional data may expand.
 */
#include <gtest/gtest.h>

#include <string>

#include "printing/PdfFerramentas.h"
#include "printing/RenderizaDocumentoFiscal.h"
#include "support/TempFolder.h"

namespace {

// The sample invoice's access key, expected as text and as the CODE-128 payload.
constexpr const char* kChave = "52261112345678000195550010000012341876543216";

// The sample NFe with its items replaced by n copies of the first, each with its own code.
std::string NFeComItens(int n) {
  std::string xml = ReadFileText(DadosTeste("nfe-55.xml"));
  // Everything from the first item up to <total> is replaced, so the sample's other items are
  // dropped.
  const std::size_t inicio = xml.find("<det nItem=\"1\">");
  const std::size_t fim = xml.find("<total>");
  // Copies item 1's element; 6 is the length of "</det>".
  const std::string det = xml.substr(inicio, xml.find("</det>", inicio) + 6 - inicio);
  std::string itens;
  for (int i = 1; i <= n; ++i) {
    std::string item = det;
    // Only the first "PAR-0010" in each copy changes (8 is its length), giving ITEM-1001 to
    // ITEM-100n, while nItem stays "1" in every copy.
    item.replace(item.find("PAR-0010"), 8, "ITEM-" + std::to_string(1000 + i));
    itens += item;
  }
  return xml.replace(inicio, fim - inicio, itens);
}

// EXPECT rather than ASSERT, so a failed render is reported and the caller still goes on with
// whatever text the PDF holds.
std::string Renderiza(const std::string& xml, const std::string& pdf, const TOpcoesDanfe& opcoes = {}) {
  std::string erro;
  EXPECT_TRUE(RenderizaDocumentoFiscal(xml, pdf, opcoes, erro)) << erro;
  EXPECT_EQ(erro, "");
  return TextoPdf(pdf);
}

}  // namespace

TEST(Danfe, HoldsTheInvoiceAndItsKeyAsCode128) {
  TempFolder pasta;
  const std::string pdf = pasta.Path() + "nfe.pdf";
  const std::string texto = Renderiza(DadosTeste("nfe-55.xml"), pdf);

  EXPECT_EQ(PaginasPdf(pdf), 1);
  EXPECT_NE(SemEspacos(texto).find(kChave), std::string::npos) << texto;
  for (const char* esperado : {"Comércio de Utilidades Araguaia Ltda", "Construções São João Ltda",
                               "98.765.432/0001-98", "12.345.678/0001-95", "Parafuso sextavado aço inox 10mm",
                               "Tinta acrílica fosca branca 18L", "Lote 2026-118", "PAR-0010", "TIN-0200",
                               "1.234,56", "1.234,81", "209,92", "779,81", "389,9050",
                               "152260001234567 - 03/11/2026 10:15:42", "Nº 000.001.234", "SÉRIE 001",
                               "FOLHA 1/1", "Venda de mercadoria adquirida de terceiros", "Transportes Cerrado Ltda",
                               "617,28", "Entrega na obra, portão lateral", "Base reduzida conforme regulamento"}) {
    EXPECT_NE(texto.find(esperado), std::string::npos) << esperado << " falta em:\n" << texto;
  }
  // The only code on page 1 must be the key as CODE-128.
  const std::vector<std::string> codigos = CodigosPdf(pdf, 1);
  EXPECT_EQ(codigos, std::vector<std::string>{std::string("CODE-128:") + kChave});
}

TEST(Danfe, StubAtTheHeadOrTheFootAsConfigured) {
  TempFolder pasta;
  struct Caso {
    TPosicaoCanhoto Posicao;
    bool AcimaDoDanfe;
  };
  for (const Caso caso : {Caso{TPosicaoCanhoto::Cabecalho, true}, Caso{TPosicaoCanhoto::Rodape, false}}) {
    TOpcoesDanfe opcoes;
    opcoes.Canhoto = caso.Posicao;
    const std::string pdf = pasta.Path() + (caso.AcimaDoDanfe ? "acima.pdf" : "abaixo.pdf");
    Renderiza(DadosTeste("nfe-55.xml"), pdf, opcoes);
    // A smaller top means higher on the page; the ASSERTs treat a negative result as the word not
    // found.
    const double canhoto = TopoPalavraPdf(pdf, "RECEBEMOS");
    const double danfe = TopoPalavraPdf(pdf, "DANFE");
    ASSERT_GE(canhoto, 0.0);
    ASSERT_GE(danfe, 0.0);
    EXPECT_EQ(canhoto < danfe, caso.AcimaDoDanfe) << "canhoto " << canhoto << ", DANFE " << danfe;
    // The whole stub on the page, above the bottom margin.
    EXPECT_LT(TopoPalavraPdf(pdf, "RECEBEDOR"), 842.0 - 5.0 * 72.0 / 25.4);
  }
}

TEST(Danfe, ItemsRunOnToFurtherSheetsAndCopiesRepeatThem) {
  TempFolder pasta;
  const std::string xml = pasta.Path() + "muitos.xml";
  WriteFileText(xml, NFeComItens(90));
  TOpcoesDanfe opcoes;
  opcoes.Copias = 2;
  const std::string pdf = pasta.Path() + "muitos.pdf";
  const std::string texto = Renderiza(xml, pdf, opcoes);

  const int paginas = PaginasPdf(pdf);
  ASSERT_GE(paginas, 4);
  // Two copies of the same sheets give an even page count, and half of it is the sheets in one
  // copy.
  ASSERT_EQ(paginas % 2, 0);
  const int folhas = paginas / 2;
  for (int folha = 1; folha <= folhas; ++folha) {
    const std::string marca = "FOLHA " + std::to_string(folha) + "/" + std::to_string(folhas);
    EXPECT_NE(texto.find(marca), std::string::npos) << marca;
  }
  // Every item once a copy, none lost at a sheet's end.
  for (int i = 1; i <= 90; ++i) {
    const std::string codigo = "ITEM-" + std::to_string(1000 + i);
    const std::size_t primeira = texto.find(codigo);
    ASSERT_NE(primeira, std::string::npos) << codigo;
    // A second occurrence after the first shows the item in the second copy too.
    EXPECT_NE(texto.find(codigo, primeira + 1), std::string::npos) << codigo << " na segunda via";
  }
  // Page folhas is the first copy's last sheet, which must also carry the key's barcode.
  EXPECT_EQ(CodigosPdf(pdf, folhas).front(), std::string("CODE-128:") + kChave);
}

TEST(Danfe, AdditionalDataIsNeverCut) {
  TempFolder pasta;
  std::string longo;
  for (int i = 1; i <= 60; ++i) longo += "Observação número " + std::to_string(i) + " da entrega combinada. ";
  longo += "FIM-DAS-OBSERVACOES";
  std::string xml = ReadFileText(DadosTeste("nfe-55.xml"));
  const std::string antigo = "Pedido 5521 | Entrega na obra, portão lateral";
  xml.replace(xml.find(antigo), antigo.size(), longo);
  WriteFileText(pasta.Path() + "longo.xml", xml);

  // Without expansion, the text that does not fit must go on under a continuation heading; with
  // expansion, that heading must not appear.
  for (const bool expande : {false, true}) {
    TOpcoesDanfe opcoes;
    opcoes.ExpandeDadosAdicionais = expande;
    const std::string pdf = pasta.Path() + (expande ? "expandido.pdf" : "fixo.pdf");
    const std::string texto = Renderiza(pasta.Path() + "longo.xml", pdf, opcoes);
    EXPECT_NE(texto.find("FIM-DAS-OBSERVACOES"), std::string::npos) << "expande " << expande;
    EXPECT_NE(texto.find("Observação número 30 da"), std::string::npos) << "expande " << expande;
    EXPECT_EQ(texto.find("DADOS ADICIONAIS (CONTINUAÇÃO)") != std::string::npos, !expande);
  }
}

TEST(Danfe, BareNFeWithoutItsProtocolIsDrawnToo) {
  TempFolder pasta;
  const std::string xml = ReadFileText(DadosTeste("nfe-55.xml"));
  const std::size_t inicio = xml.find("<NFe ");
  const std::size_t fim = xml.find("</NFe>") + 6;
  // Keeps only the <NFe> element, 6 being the length of "</NFe>", so the file has no protocol
  // around it.
  WriteFileText(pasta.Path() + "nua.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + xml.substr(inicio, fim - inicio));
  const std::string texto = Renderiza(pasta.Path() + "nua.xml", pasta.Path() + "nua.pdf");
  EXPECT_NE(SemEspacos(texto).find(kChave), std::string::npos);
  EXPECT_NE(texto.find("Construções São João Ltda"), std::string::npos);
  // Without the protocol, its number must not be printed.
  EXPECT_EQ(texto.find("152260001234567"), std::string::npos);
}

// A field's value wider than its box ends in "…" where it stops fitting, whatever its
// length: here a 20,000-character operation nature.
TEST(Danfe, OverlongFieldValueIsCutWithAnEllipsis) {
  TempFolder pasta;
  std::string natureza;
  while (natureza.size() < 20000) natureza += "Venda" + std::to_string(natureza.size());
  std::string xml = ReadFileText(DadosTeste("nfe-55.xml"));
  const std::string original = "Venda de mercadoria adquirida de terceiros";
  xml.replace(xml.find(original), original.size(), natureza);
  WriteFileText(pasta.Path() + "natureza.xml", xml);
  const std::string texto = Renderiza(pasta.Path() + "natureza.xml", pasta.Path() + "natureza.pdf");
  const std::size_t inicio = texto.find("Venda0Venda6");
  ASSERT_NE(inicio, std::string::npos) << texto;
  const std::size_t reticencias = texto.find("…", inicio);
  ASSERT_NE(reticencias, std::string::npos) << texto;
  const std::string cortada = texto.substr(inicio, reticencias - inicio);
  // What is printed before the ellipsis must be a prefix of the value.
  EXPECT_EQ(natureza.rfind(cortada, 0), 0u) << cortada;
  // Between 40 and 200 characters: the cut happens where the box fills, neither at the start nor
  // far past it.
  EXPECT_GT(cortada.size(), 40u) << cortada;
  EXPECT_LT(cortada.size(), 200u) << cortada;
}
