/*
 * Tests the failure paths of RenderizaDocumentoFiscal, which renders an invoice XML into a PDF,
 * and the fallbacks it logs. Each case writes its input into a fresh TempFolder, calls the
 * renderer, and checks the returned flag, the error text and the folder's listing. Where it
 * matters, the case also checks the lines added to the day's log after a size mark taken before
 * the call. That mark is needed because the same day's file also holds lines from earlier tests.
 * PDF contents are checked through the PdfFerramentas probes.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <fstream>
#include <string>

#include "common/Clock.h"
#include "printing/PdfFerramentas.h"
#include "printing/RenderizaDocumentoFiscal.h"
#include "runtime/Log.h"
#include "support/LocalTools.h"
#include "support/TempFolder.h"

namespace {

// Reads the sample NF-e afresh on each call; some cases call it several times.
std::string NFe() { return ReadFileText(DadosTeste("nfe-55.xml")); }

std::string Trocado(std::string texto, const std::string& de, const std::string& para) {
  // Replaces only the first occurrence. If the search text is absent, find gives npos and replace
  // throws std::out_of_range, so a stale search text fails loudly instead of silently testing the
  // unchanged sample.
  return texto.replace(texto.find(de), de.size(), para);
}

// A 24-bit BMP of 3 x 2 pixels, rows bottom up and padded to four bytes.
std::string Bmp24() {
  std::string bmp = "BM";
  // Appends v little-endian, low byte first, as BMP headers store it; u16 does the same with two
  // bytes.
  const auto u32 = [&](unsigned v) {
    for (int i = 0; i < 4; ++i) bmp += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  const auto u16 = [&](unsigned v) {
    bmp += static_cast<char>(v & 0xFF);
    bmp += static_cast<char>((v >> 8) & 0xFF);
  };
  // File header: total size 54 + 24 (14-byte file header, 40-byte info header, 24 pixel bytes),
  // then one zero word covering both reserved fields, then pixel data at offset 54.
  u32(54 + 24); u32(0); u32(54);
  // Info header: size 40, width 3, height 2 (positive, hence bottom-up), one plane, 24 bits per
  // pixel, no compression, image size 24, the two resolution fields, then no palette or important
  // colors.
  u32(40); u32(3); u32(2); u16(1); u16(24); u32(0); u32(24); u32(2835); u32(2835); u32(0); u32(0);
  // Each row holds 3 pixels x 3 bytes = 9 bytes of 0x80, then 3 zero bytes pad it to 12, a
  // multiple of four. Two rows give the 24 bytes declared above.
  for (int linha = 0; linha < 2; ++linha) bmp += std::string(9, '\x80') + std::string(3, '\0');
  return bmp;
}

}  // namespace

// Every input here must be refused before any output exists. So besides the error text, the folder
// may hold only what the test itself wrote.
TEST(RenderizaDocumentoFiscal, WhatIsNotAnInvoiceGivesFalseAndNoFile) {
  struct Caso {
    const char* Nome;
    std::string Xml;  // empty: the file is not there
    const char* Motivo;
  };
  // In the oversized case, "<!--" and "-->" add 7 bytes, so the file is NFe().size() + 7 + (1 MiB
  // + 1 - NFe().size() - 7) = 1 MiB + 1 bytes. In the entity case, b expands to three copies of a,
  // and only a reason mentioning DOCTYPE passes.
  const Caso casos[] = {
      {"evento de cancelamento", ReadFileText(DadosTeste("evento-cancelamento.xml")), "não é de uma NF-e"},
      {"outro namespace", Trocado(NFe(), "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">", "<NFe xmlns=\"urn:outro\">"),
       "não é de uma NF-e"},
      {"modelo 57", Trocado(NFe(), "<mod>55</mod>", "<mod>57</mod>"), "Modelo de documento não suportado (57)"},
      {"chave curta", Trocado(NFe(), "NFe52261112345678000195550010000012341876543216", "NFe5226111234567800019555001"),
       "Chave de acesso inválida"},
      {"mal formado", NFe().substr(0, 900), "XML mal formado"},
      {"entidades", "<?xml version=\"1.0\"?><!DOCTYPE nfeProc [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;\">]>" +
                        Trocado(NFe().substr(NFe().find("<nfeProc")), "<xNome>Construções São João Ltda</xNome>",
                                "<xNome>&b;</xNome>"),
       "DOCTYPE"},
      {"ausente", "", "Não foi possível abrir o arquivo XML"},
      // An invoice under a comment that makes the file one byte over the limit.
      {"grande demais", Trocado(NFe(), "<nfeProc", "<!--" + std::string(1024 * 1024 + 1 - NFe().size() - 7, 'x') + "--><nfeProc"),
       "Arquivo XML maior que 1024 KiB"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.Nome);
    TempFolder pasta;
    const std::string xml = pasta.Path() + "documento.xml";
    // The "ausente" case writes nothing, so the renderer gets a path that does not exist.
    if (!caso.Xml.empty()) WriteFileText(xml, caso.Xml);
    std::string erro;
    EXPECT_FALSE(RenderizaDocumentoFiscal(xml, pasta.Path() + "documento.pdf", TOpcoesDanfe{}, erro));
    // The reason is checked as a fragment, and the full message is printed on failure.
    EXPECT_NE(erro.find(caso.Motivo), std::string::npos) << erro;
    // Neither the PDF nor a temporary of it.
    EXPECT_EQ(FolderContent(pasta.Path()),
              caso.Xml.empty() ? std::vector<std::string>{} : std::vector<std::string>{"documento.xml"});
  }
}

// A PDF with known content exists beforehand, to show that a refused input neither truncates nor
// replaces the target.
TEST(RenderizaDocumentoFiscal, FailureIsLoggedAndAnExistingPdfStays) {
  TempFolder pasta;
  const std::string pdf = pasta.Path() + "documento.pdf";
  WriteFileText(pdf, "anterior");
  // ArquivoLog(Now()) is the day's log file; its current length is the offset where this call's
  // lines will start.
  const std::size_t marca = ReadFileText(ArquivoLog(Now())).size();
  std::string erro;
  ASSERT_FALSE(RenderizaDocumentoFiscal(DadosTeste("evento-cancelamento.xml"), pdf, TOpcoesDanfe{}, erro));
  EXPECT_EQ(ReadFileText(pdf), "anterior");
  const std::string log = ReadFileText(ArquivoLog(Now())).substr(marca);
  // The error returned to the caller must appear verbatim in the "-Erro = ...;" form, and the
  // scope's exit line must name DanfePdf.RenderizaDocumentoFiscal.
  EXPECT_NE(log.find("-Erro = " + erro + ";"), std::string::npos) << log;
  EXPECT_NE(log.find("DanfePdf.RenderizaDocumentoFiscal;"), std::string::npos) << log;
}

// Four logos are tried for each document model: a hand-built 3 x 2 BMP, a 4 x 4 PNG written by
// cairo, a missing path, and a file with a BMP signature but no image. Readable logos must add
// exactly one image. Unreadable ones must still render, add none, and log "-Logotipo ignorado"
// with the path.
TEST(RenderizaDocumentoFiscal, LogoIsDrawnWhenReadableAndLeftOutOtherwise) {
  TempFolder pasta;
  WriteFileText(pasta.Path() + "logo.bmp", Bmp24());
  // The PNG is written by cairo at run time, and the surface is destroyed right after because only
  // the file is needed.
  cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
  ASSERT_EQ(cairo_surface_write_to_png(png, (pasta.Path() + "logo.png").c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(png);
  WriteFileText(pasta.Path() + "estragado.bmp", "BM isto não é uma imagem");
  struct Caso {
    std::string Logo;
    int Imagens;
  };
  const Caso casos[] = {{pasta.Path() + "logo.bmp", 1},
                        {pasta.Path() + "logo.png", 1},
                        {pasta.Path() + "nao-existe.bmp", 0},
                        {pasta.Path() + "estragado.bmp", 0}};
  for (const char* documento : {"nfe-55.xml", "nfce-65.xml"}) {
    for (const Caso& caso : casos) {
      SCOPED_TRACE(std::string(documento) + " " + caso.Logo);
      TOpcoesDanfe opcoes;
      opcoes.Logo = caso.Logo;
      const std::size_t marca = ReadFileText(ArquivoLog(Now())).size();
      // Every case uses the same output path, so each rendering overwrites the previous PDF before
      // it is counted.
      const std::string pdf = pasta.Path() + "com-logo.pdf";
      std::string erro;
      ASSERT_TRUE(RenderizaDocumentoFiscal(DadosTeste(documento), pdf, opcoes, erro)) << erro;
      EXPECT_EQ(ImagensPdf(pdf), caso.Imagens);
      const std::string log = ReadFileText(ArquivoLog(Now())).substr(marca);
      // The warning is expected exactly when no image was drawn, so a warning logged for a good
      // logo also fails.
      EXPECT_EQ(log.find("-Logotipo ignorado = " + caso.Logo) != std::string::npos, caso.Imagens == 0) << log;
    }
  }
}

// Each case sets a layout name and checks which layout the log reports as used and whether the
// unknown-layout warning appears. An empty name takes the model's default silently. A name
// belonging to the other model falls back to this model's default with the warning.
TEST(RenderizaDocumentoFiscal, LayoutNameOfAnotherModelOrUnknownFallsBackToTheModelsOwn) {
  struct Caso {
    const char* Documento;
    const char* Layout;
    const char* Usado;
    bool Avisa;
  };
  const Caso casos[] = {
      {"nfe-55.xml", "DANFeRetratoNovo", "DANFeRetratoNovo", false},
      {"nfe-55.xml", "", "DANFeRetrato", false},
      {"nfe-55.xml", "DANFeNFCe", "DANFeRetrato", true},
      {"nfce-65.xml", "DANFePaisagem", "DANFeNFCe", true},
  };
  TempFolder pasta;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.Documento) + " " + caso.Layout);
    TOpcoesDanfe opcoes;
    opcoes.Layout = caso.Layout;
    const std::size_t marca = ReadFileText(ArquivoLog(Now())).size();
    std::string erro;
    ASSERT_TRUE(RenderizaDocumentoFiscal(DadosTeste(caso.Documento), pasta.Path() + "x.pdf", opcoes, erro)) << erro;
    const std::string log = ReadFileText(ArquivoLog(Now())).substr(marca);
    // The trailing ';' keeps "DANFeRetrato" from matching the "DANFeRetratoNovo" line.
    EXPECT_NE(log.find(std::string("-Layout = ") + caso.Usado + ";"), std::string::npos) << log;
    EXPECT_EQ(log.find("-Layout desconhecido") != std::string::npos, caso.Avisa) << log;
  }
}

// Before, each of these was drawn and answered true: an amount of 1e62 printed stack
// bytes, cairo stopped at them and the receipt lost everything from the amount to pay
// down; the others printed a number the invoice does not hold.
TEST(RenderizaDocumentoFiscal, ValueOutsideItsLayoutTypeIsRefusedNamingFieldAndValue) {
  struct Caso {
    const char* Documento;
    std::string De, Para;
    const char* Motivo;
  };
  // Each case swaps one value for one that breaks its numeric form: too many digits, non-decimal
  // notation (exponent, inf, NaN, hex), a sign, comma grouping, or no leading digit. The error
  // must name the field, its position (item, payment, duplicate, invoice) where one applies, and
  // the raw value.
  const Caso casos[] = {
      {"nfce-65.xml", "<vNF>60.00</vNF>", "<vNF>1e62</vNF>", "Valor fora do leiaute em vNF: 1e62"},
      {"nfce-65.xml", "<vPag>20.00</vPag>", "<vPag>inf</vPag>", "Valor fora do leiaute em vPag (pagamento 2): inf"},
      {"nfce-65.xml", "<vTroco>10.00</vTroco>", "<vTroco>-10.00</vTroco>", "Valor fora do leiaute em vTroco: -10.00"},
      {"nfce-65.xml", "<qCom>2.0000</qCom>", "<qCom>NaN</qCom>", "Valor fora do leiaute em qCom (item 1): NaN"},
      {"nfe-55.xml", "<vProd>455.00</vProd>", "<vProd>12345678901234.00</vProd>",
       "Valor fora do leiaute em vProd (item 1): 12345678901234.00"},
      {"nfe-55.xml", "<vNF>1234.56</vNF>", "<vNF>1234.567</vNF>", "Valor fora do leiaute em vNF: 1234.567"},
      {"nfe-55.xml", "<vUnCom>389.9050</vUnCom>", "<vUnCom>389.90501234567</vUnCom>",
       "Valor fora do leiaute em vUnCom (item 2): 389.90501234567"},
      {"nfe-55.xml", "<pICMS>17.00</pICMS>", "<pICMS>1700.00</pICMS>", "Valor fora do leiaute em pICMS (item 1): 1700.00"},
      {"nfe-55.xml", "<pesoB>85.250</pesoB>", "<pesoB>0x55</pesoB>", "Valor fora do leiaute em pesoB: 0x55"},
      {"nfe-55.xml", "2027-01-03</dVenc><vDup>617.28", "2027-01-03</dVenc><vDup>+617.28",
       "Valor fora do leiaute em vDup (duplicata 2): +617.28"},
      {"nfe-55.xml", "<vLiq>1234.56</vLiq>", "<vLiq>1 234,56</vLiq>", "Valor fora do leiaute em vLiq (fatura): 1 234,56"},
      {"nfe-55.xml", "<vTotTrib>310.40</vTotTrib>", "<vTotTrib>.5</vTotTrib>", "Valor fora do leiaute em vTotTrib: .5"},
      // A long value is cut in the line.
      {"nfe-55.xml", "<vICMS>209.92</vICMS>", "<vICMS>" + std::string(5000, '9') + "</vICMS>",
       "Valor fora do leiaute em vICMS: 99999999999999999999999999999999…"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.Para);
    TempFolder pasta;
    const std::string xml = pasta.Path() + "documento.xml";
    // Trocado replaces only the first match. So the vDup case carries the preceding due date in
    // its search text to reach the second duplicate.
    WriteFileText(xml, Trocado(ReadFileText(DadosTeste(caso.Documento)), caso.De, caso.Para));
    std::string erro;
    EXPECT_FALSE(RenderizaDocumentoFiscal(xml, pasta.Path() + "documento.pdf", TOpcoesDanfe{}, erro));
    // The message must match as a whole, including the ellipsis when a long value is cut.
    EXPECT_EQ(erro, caso.Motivo);
    // Only the input file may remain: a refused value leaves no PDF and no temporary.
    EXPECT_EQ(FolderContent(pasta.Path()), std::vector<std::string>{"documento.xml"});
  }
}

// The values here sit at the upper bound of their layout type and must render whole, with dot
// thousands separators and a comma decimal.
TEST(RenderizaDocumentoFiscal, LargestValuesOfTheLayoutAreDrawnWhole) {
  TempFolder pasta;
  std::string xml = ReadFileText(DadosTeste("nfce-65.xml"));
  xml = Trocado(xml, "<vNF>60.00</vNF>", "<vNF>9999999999999.99</vNF>");
  // Leading zeros are accepted and do not appear in the output, so the payment still prints as
  // 9.999.999.999.999,99.
  xml = Trocado(xml, "<vPag>50.00</vPag>", "<vPag>0009999999999999.99</vPag>");
  xml = Trocado(xml, "<vProd>37.80</vProd>", "<vProd>1234567890123.45</vProd>");
  WriteFileText(pasta.Path() + "maiores.xml", xml);
  const std::string pdf = pasta.Path() + "maiores.pdf";
  std::string erro;
  ASSERT_TRUE(RenderizaDocumentoFiscal(pasta.Path() + "maiores.xml", pdf, TOpcoesDanfe{}, erro)) << erro;
  // TextoPdf turns the layout's breaks and columns into single spaces, so a label and its amount
  // are found as one phrase.
  const std::string texto = TextoPdf(pdf);
  EXPECT_NE(texto.find("Valor a Pagar R$ 9.999.999.999.999,99"), std::string::npos) << texto;
  EXPECT_NE(texto.find("Dinheiro 9.999.999.999.999,99"), std::string::npos) << texto;
  EXPECT_NE(texto.find("1.234.567.890.123,45"), std::string::npos) << texto;
}

// Cairo keeps its first error and ignores every later call: a text it refuses (here
// Latin-1 bytes, as a setting saved in another encoding brings them) silently left the
// rest of the page blank while the renderer answered true.
TEST(RenderizaDocumentoFiscal, TextCairoRefusesGivesFalseWithCairosReason) {
  // A pointer to member lets one loop set each text option in turn to the same bytes, which are
  // not valid UTF-8.
  struct Caso {
    const char* Nome;
    std::string TOpcoesDanfe::*Campo;
  };
  const Caso casos[] = {{"marca d'água", &TOpcoesDanfe::MarcaDagua},
                        {"sistema", &TOpcoesDanfe::Sistema},
                        {"texto dos tributos", &TOpcoesDanfe::TextoTributos}};
  for (const char* documento : {"nfe-55.xml", "nfce-65.xml"}) {
    for (const Caso& caso : casos) {
      SCOPED_TRACE(std::string(documento) + " " + caso.Nome);
      TempFolder pasta;
      TOpcoesDanfe opcoes;
      opcoes.*caso.Campo = "C\xF3pia n\xBA 2";
      const std::string pdf = pasta.Path() + "documento.pdf";
      std::string erro;
      EXPECT_FALSE(RenderizaDocumentoFiscal(DadosTeste(documento), pdf, opcoes, erro));
      // The error must carry cairo's own text for CAIRO_STATUS_INVALID_STRING and the PDF's path.
      // The folder must stay empty, with no PDF and no temporary left.
      EXPECT_NE(erro.find(cairo_status_to_string(CAIRO_STATUS_INVALID_STRING)), std::string::npos) << erro;
      EXPECT_NE(erro.find(pdf), std::string::npos) << erro;
      EXPECT_EQ(FolderContent(pasta.Path()), std::vector<std::string>{});
    }
  }
}
