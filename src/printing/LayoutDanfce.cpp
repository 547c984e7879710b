/*
 * Lays out the NFC-e receipt with cairo through a TPagina. TDanfce keeps a vertical cursor FY;
 * each division's method draws at it and then advances it, inside a column of width FLargura that
 * starts at the left margin. Desenha runs the divisions in a fixed order and returns where the
 * cursor ends. DesenhaDanfce runs this twice: first on a recording surface only to learn the
 * height, then once per copy on the PDF, each copy a page sized to that height before drawing.
 * Both runs must lay out alike, so the measuring context takes the PDF's font options.
 */
#include "printing/LayoutDanfce.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "printing/FormatoFiscal.h"
#include "printing/ImagemLogo.h"
#include "printing/Pagina.h"
#include "printing/QrCodeMatriz.h"

namespace {

constexpr double kPontos = 7.0;
// In the same millimetres as FX, FY and kLarguraBobina.
constexpr double kLadoQrCode = 35.0;  // the manual's minimum is 25 mm

class TDanfce {
 public:
  TDanfce(const TPagina& p, const TDocumentoFiscal& d, const TOpcoesDanfe& o, cairo_surface_t* logo)
      : FP(p), FDoc(d), FOpcoes(o), FLogo(logo) {
    // Margins are clamped to 0..10 mm, so even the widest leave a 60 mm column.
    FX = std::clamp(o.MargemEsquerda, 0.0, 10.0);
    FLargura = kLarguraBobina - FX - std::clamp(o.MargemDireita, 0.0, 10.0);
    FY = std::clamp(o.MargemSuperior, 0.0, 10.0);
  }

  // Draws everything; returns the page's height.
  double Desenha() {
    Emitente();
    Separador();
    Centro("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica", true);
    Separador();
    Itens();
    Separador();
    Totais();
    Separador();
    ConsultaChave();
    Separador();
    Consumidor();
    Separador();
    Identificacao();
    QrCode();
    Separador();
    Adicionais();
    // The clamped bottom margin is added below the last line.
    return FY + std::clamp(FOpcoes.MargemInferior, 0.0, 10.0);
  }

 private:
  void Centro(const std::string& texto, bool negrito = false, double pontos = kPontos) {
    // Quebra wraps with the same size and weight Paragrafo draws with; Paragrafo returns the
    // cursor below the last line.
    FY = FP.Paragrafo(FX, FY, FLargura, FP.Quebra(texto, FLargura, pontos, negrito), pontos, negrito,
                      TAlinhamento::Centro);
  }
  void Esquerda(const std::string& texto, bool negrito = false, double pontos = kPontos) {
    FY = FP.Paragrafo(FX, FY, FLargura, FP.Quebra(texto, FLargura, pontos, negrito), pontos, negrito);
  }
  // A label on the left and its value on the right, one line.
  void Par(const std::string& rotulo, const std::string& valor, bool negrito = false) {
    // Both share one line, so the label gets only the width left of the value, less a 1 mm gap.
    const double w = FP.LarguraTexto(valor, kPontos, negrito) + 1.0;
    FP.Texto(FX, FY, FLargura - w, rotulo, kPontos, negrito);
    FP.Texto(FX, FY, FLargura, valor, kPontos, negrito, TAlinhamento::Direita);
    FY += TPagina::AlturaLinha(kPontos);
  }
  void Separador() {
    // Each separator takes 2 mm: 0.8 above the line, 1.2 below.
    FY += 0.8;
    FP.LinhaH(FX, FY, FLargura);
    FY += 1.2;
  }

  void Emitente() {
    if (FLogo != nullptr) {
      // The logo gets a 14 mm tall box across the column, and the text starts 1 mm below it.
      FP.Imagem(FLogo, FX, FY, FLargura, 14.0);
      FY += 15.0;
    }
    const TParticipanteFiscal& e = FDoc.Emitente;
    Centro(e.Nome, true, 8.0);
    Centro((e.CNPJ.empty() ? "CPF: " + FormataDocumento(e.CPF) : "CNPJ: " + FormataDocumento(e.CNPJ)) +
           (e.IE.empty() ? "" : "  IE: " + e.IE));
    Centro(LinhaEndereco(e.Endereco.Logradouro, e.Endereco.Numero, e.Endereco.Complemento) + ", " + e.Endereco.Bairro +
           ", " + e.Endereco.Municipio + " - " + e.Endereco.UF);
  }

  void Itens() {
    const double pontos = 6.5;
    FP.Texto(FX, FY, FLargura, "Código  Descrição", pontos, true);
    FP.Texto(FX, FY, FLargura, "Qtde  UN  Vl Unit  Vl Total", pontos, true, TAlinhamento::Direita);
    FY += TPagina::AlturaLinha(pontos);
    for (const TItemFiscal& item : FDoc.Itens) {
      // Each item gets its wrapped code and description, then one right-aligned line: "2.5", UN,
      // "4.00", "10.00" give "2,500 UN x 4,00   10,00".
      FY = FP.Paragrafo(FX, FY, FLargura, FP.Quebra(item.Codigo + "  " + item.Descricao, FLargura, pontos), pontos);
      FP.Texto(FX, FY, FLargura,
               FormataDecimal(item.Quantidade, 3) + " " + item.Unidade + " x " + FormataDecimal(item.ValorUnitario) +
                   "   " + FormataDecimal(item.ValorTotal),
               pontos, false, TAlinhamento::Direita);
      FY += TPagina::AlturaLinha(pontos);
    }
  }

  void Totais() {
    const TTotaisFiscal& t = FDoc.Totais;
    Par("Qtde. total de itens", std::to_string(FDoc.Itens.size()));
    Par("Valor total R$", FormataDecimal(t.ValorProdutos));
    // Printed only when the formatted discount is not "0,00", so an empty vDesc prints nothing.
    if (FormataDecimal(t.Desconto) != "0,00") Par("Desconto R$", FormataDecimal(t.Desconto));
    double acrescimo = 0.0;
    // Freight, insurance and other charges make one surcharge: "10.00" and "2.5" give 12.5,
    // std::to_string writes "12.500000", and the line shows "12,50".
    for (const std::string* v : {&t.Frete, &t.Seguro, &t.Outros}) acrescimo += std::strtod(v->c_str(), nullptr);
    if (acrescimo > 0.0) Par("Acréscimo R$", FormataDecimal(std::to_string(acrescimo)));
    Par("Valor a Pagar R$", FormataDecimal(t.ValorNota), true);
    Par("FORMA PAGAMENTO", "VALOR PAGO R$", true);
    for (const TPagamentoFiscal& pagamento : FDoc.Pagamentos) {
      Par(FormaPagamento(pagamento.Forma), FormataDecimal(pagamento.Valor));
    }
    if (!FDoc.Troco.empty()) Par("Troco R$", FormataDecimal(FDoc.Troco));
  }

  void ConsultaChave() {
    Centro("Consulte pela Chave de Acesso em", true);
    Centro(FDoc.UrlChave);
    Centro(FormataChave(FDoc.Chave), false, 6.0);
  }

  void Consumidor() {
    const TParticipanteFiscal& d = FDoc.Destinatario;
    std::string documento;
    // Later checks win: a foreign id over a CPF, and a CPF over a CNPJ.
    if (!d.CNPJ.empty()) documento = "CNPJ: " + FormataDocumento(d.CNPJ);
    if (!d.CPF.empty()) documento = "CPF: " + FormataDocumento(d.CPF);
    if (!d.IdEstrangeiro.empty()) documento = "Id. Estrangeiro: " + d.IdEstrangeiro;
    // Unidentified only with neither document nor name; a name alone still prints the heading,
    // with nothing after the dash.
    if (documento.empty() && d.Nome.empty()) {
      Centro("CONSUMIDOR NÃO IDENTIFICADO", true);
      return;
    }
    Centro("CONSUMIDOR - " + documento, true);
    if (!d.Nome.empty()) Centro(d.Nome);
    const TEnderecoFiscal& e = d.Endereco;
    if (!e.Logradouro.empty()) {
      Centro(LinhaEndereco(e.Logradouro, e.Numero, e.Complemento) + ", " + e.Bairro + ", " + e.Municipio + " - " + e.UF);
    }
  }

  void Identificacao() {
    // tpAmb "2" is homologation; a tpEmis that is present and other than "1" is contingency.
    if (FDoc.Ambiente == "2") Centro("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL", true);
    if (!FDoc.TipoEmissao.empty() && FDoc.TipoEmissao != "1") Centro("EMITIDA EM CONTINGÊNCIA", true);
    Centro("NFC-e nº " + FDoc.Numero + " Série " + FDoc.Serie + " " + FormataDataHora(FDoc.Emissao), true);
    if (!FDoc.Protocolo.Numero.empty()) {
      Centro("Protocolo de autorização: " + FDoc.Protocolo.Numero, true);
      Centro("Data de autorização: " + FormataDataHora(FDoc.Protocolo.Recebimento));
    }
  }

  void QrCode() {
    const TQrCodeMatriz matriz = QrCodeDe(FDoc.QrCode);
    // A side of zero leaves out the whole division, heading included.
    if (matriz.Lado == 0) return;
    FY += 1.0;
    Centro("Consulta via leitor de QR Code", true);
    FY += 2.0;
    // Centred: with no margins, x is (80 − 35) / 2 = 22.5.
    FP.QrCode(FX + (FLargura - kLadoQrCode) / 2.0, FY, kLadoQrCode, matriz);
    FY += kLadoQrCode + 2.0;
  }

  void Adicionais() {
    if (!FDoc.Totais.TributosAprox.empty()) {
      Centro("Tributos Totais Incidentes (Lei Federal 12.741/2012): R$ " + FormataDecimal(FDoc.Totais.TributosAprox),
             false, 6.5);
    }
    if (!FOpcoes.TextoTributos.empty()) Esquerda(FOpcoes.TextoTributos, false, 6.5);
    if (!FDoc.InfComplementar.empty()) Esquerda(FDoc.InfComplementar, false, 6.5);
    if (!FDoc.InfFisco.empty()) Esquerda(FDoc.InfFisco, false, 6.5);
    Centro(FOpcoes.Sistema, false, 5.5);
  }

  const TPagina& FP;
  const TDocumentoFiscal& FDoc;
  const TOpcoesDanfe& FOpcoes;
  cairo_surface_t* FLogo;
  double FX, FY, FLargura;
};

}  // namespace

TFalhaDesenho DesenhaDanfce(cairo_surface_t* pdf, const TDocumentoFiscal& documento, const TOpcoesDanfe& opcoes,
                            cairo_surface_t* logo) {
  // Half the border thickness, taken as at least 1, so 0.5 or more.
  const double linha = 0.5 * std::max(1, opcoes.EspessuraBorda);
  // Drawn once on a recording that keeps nothing, to learn the receipt's length, which
  // the page must have before anything is drawn on it.
  double altura = 0.0;
  {
    // With no extents the recording is unbounded, so nothing is clipped while measuring.
    const TSuperficie medida(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
    const TContexto rascunho(cairo_create(medida.get()));
    // The PDF's font options (no hinting of metrics), or each line would be measured a
    // little wider or narrower than it is drawn and a long text would overrun the page.
    cairo_font_options_t* fonte = cairo_font_options_create();
    cairo_surface_get_font_options(pdf, fonte);
    cairo_set_font_options(rascunho.get(), fonte);
    cairo_font_options_destroy(fonte);
    const TPagina pagina(rascunho.get(), linha);
    altura = TDanfce(pagina, documento, opcoes, logo).Desenha();
    // A measuring failure is reported as page 1, before anything is drawn on the PDF.
    if (const TFalhaDesenho falha = FimDePagina(rascunho.get(), 1)) return falha;
  }

  const TContexto contexto(cairo_create(pdf));
  for (int copia = 0; copia < std::max(1, opcoes.Copias); ++copia) {
    // The size must be set before the page's drawing starts; millimetres become points at 72 per
    // 25.4, so 80 mm is about 226.8 points.
    cairo_pdf_surface_set_size(pdf, kLarguraBobina * 72.0 / 25.4, altura * 72.0 / 25.4);
    // save/restore keeps one copy's drawing state out of the next.
    cairo_save(contexto.get());
    {
      const TPagina pagina(contexto.get(), linha);
      // The watermark is drawn first, over the whole page, so the receipt covers it.
      pagina.MarcaDagua(opcoes.MarcaDagua, 0.0, 0.0, kLarguraBobina, altura);
      TDanfce(pagina, documento, opcoes, logo).Desenha();
    }
    cairo_restore(contexto.get());
    cairo_show_page(contexto.get());
    // Pages count from 1 in the failure.
    if (const TFalhaDesenho falha = FimDePagina(contexto.get(), copia + 1)) return falha;
  }
  return {};
}
