/*
 * Draws each block of a DANFE sheet through TPagina: the receipt stub, the header with issuer,
 * document box and access key barcode, the recipient, invoice and duplicates, tax totals, carrier,
 * item table header and rows, additional data and footer. Every block method takes the y where it
 * starts, and all but DadosAdicionais and Rodape return the y below them, so the sheet code chains
 * them from top to bottom. All positions derive from the printable area fixed in the constructor.
 * Rows of labelled fields go through Linha, and the item table's columns come from kColunas, where
 * a zero width marks the description, which takes what the fixed columns leave.
 */
#include <algorithm>

#include "printing/Code128C.h"
#include "printing/DanfeFolhas.h"
#include "printing/FormatoFiscal.h"

namespace {

constexpr double kLinha = 7.0;    // a row of fields

struct TColuna {
  const char* Rotulo;
  double Largura;  // 0: the description, which takes what is left
  TAlinhamento Alinhamento;
};

// The order here must match the values array in LinhaItem, which is indexed by column. The fixed
// widths add up to 145 mm, so a 190 mm table leaves 45 mm to the description, and below 165 mm the
// description keeps its 20 mm minimum.
constexpr TColuna kColunas[] = {
    {"CÓDIGO", 16, TAlinhamento::Esquerda},       {"DESCRIÇÃO DO PRODUTO / SERVIÇO", 0, TAlinhamento::Esquerda},
    {"NCM/SH", 13, TAlinhamento::Centro},         {"O/CST", 8, TAlinhamento::Centro},
    {"CFOP", 8, TAlinhamento::Centro},            {"UN", 7, TAlinhamento::Centro},
    {"QUANT.", 13, TAlinhamento::Direita},        {"VALOR UNIT.", 14, TAlinhamento::Direita},
    {"VALOR TOTAL", 14, TAlinhamento::Direita},   {"B.CÁLC. ICMS", 13, TAlinhamento::Direita},
    {"VALOR ICMS", 12, TAlinhamento::Direita},    {"VALOR IPI", 11, TAlinhamento::Direita},
    {"ALÍQ. ICMS", 8, TAlinhamento::Direita},     {"ALÍQ. IPI", 8, TAlinhamento::Direita},
};

// Pads to at least 9 digits and groups the last six in threes: "1234" gives "000.001.234". A
// longer number keeps its extra digits in front, so "1234567890" gives "1234.567.890".
std::string Numero(const std::string& nNF) {
  std::string digitos = nNF;
  if (digitos.size() < 9) digitos.insert(0, 9 - digitos.size(), '0');
  return digitos.substr(0, digitos.size() - 6) + "." + digitos.substr(digitos.size() - 6, 3) + "." +
         digitos.substr(digitos.size() - 3);
}

// Left-pads to 3 characters, so "1" gives "001"; a longer series is kept as it is.
std::string Serie(const std::string& serie) {
  return serie.size() < 3 ? std::string(3 - serie.size(), '0') + serie : serie;
}

// CNPJ takes precedence over CPF, and a foreign id is shown unformatted; with none of the three
// the result is empty.
std::string DocumentoDe(const TParticipanteFiscal& pessoa) {
  if (!pessoa.CNPJ.empty()) return FormataDocumento(pessoa.CNPJ);
  if (!pessoa.CPF.empty()) return FormataDocumento(pessoa.CPF);
  return pessoa.IdEstrangeiro;
}

// A row of fields of the given widths (the last takes what is left).
struct TCampo {
  const char* Rotulo;
  std::string Valor;
  // Ignored for the last field of a row, which Linha widens or narrows to reach the row's right
  // edge.
  double Largura;
  TAlinhamento Alinhamento = TAlinhamento::Esquerda;
};

// Lays the fields left to right, each at its own width, and gives the last one x + largura minus
// the position reached, so the row always ends at the right edge: widths 40 and 40 with largura
// 190 leave 110 to a third field. Returns the y of the next row, one kLinha lower.
double Linha(const TPagina& p, double x, double y, double largura, const std::vector<TCampo>& campos) {
  double posicao = x;
  for (std::size_t i = 0; i < campos.size(); ++i) {
    const double w = i + 1 == campos.size() ? x + largura - posicao : campos[i].Largura;
    p.Campo(posicao, y, w, kLinha, campos[i].Rotulo, campos[i].Valor, campos[i].Alinhamento);
    posicao += w;
  }
  return y + kLinha;
}

}  // namespace

double LarguraDescricaoItem(double largura) {
  double fixas = 0.0;
  for (const TColuna& coluna : kColunas) fixas += coluna.Largura;
  return std::max(20.0, largura - fixas);
}

TDanfe::TDanfe(const TDocumentoFiscal& documento, const TOpcoesDanfe& opcoes, cairo_surface_t* logo)
    : FDoc(documento), FOpcoes(opcoes), FLogo(logo) {
  // Each margin is clamped to 0..30 mm before the area is derived, so a negative margin counts as
  // zero; margins of 10 mm on each side leave FLargura at 190 mm.
  FEsquerda = std::clamp(opcoes.MargemEsquerda, 0.0, 30.0);
  FLargura = kLarguraFolha - FEsquerda - std::clamp(opcoes.MargemDireita, 0.0, 30.0);
  FTopo = std::clamp(opcoes.MargemSuperior, 0.0, 30.0);
  FBase = kAlturaFolha - std::clamp(opcoes.MargemInferior, 0.0, 30.0);
}

// Draws the receipt stub: a text box 8 mm high over two signature fields, with a 38 mm box at the
// right for number and series, 16 mm in all, then a dashed cut line.
double TDanfe::Canhoto(const TPagina& p, double y) const {
  const double direita = 38.0;
  const double w = FLargura - direita;
  const std::string texto = "RECEBEMOS DE " + FDoc.Emitente.Nome +
                            " OS PRODUTOS E/OU SERVIÇOS CONSTANTES DA NOTA FISCAL ELETRÔNICA INDICADA AO LADO. EMISSÃO: " +
                            FormataData(FDoc.Emissao) + " VALOR TOTAL: R$ " + FormataDecimal(FDoc.Totais.ValorNota) +
                            " DESTINATÁRIO: " + FDoc.Destinatario.Nome;
  p.Retangulo(FEsquerda, y, w, 8.0);
  p.Paragrafo(FEsquerda + 0.8, y + 0.6, w - 1.6, p.Quebra(texto, w - 1.6, 6.0), 6.0);
  p.Campo(FEsquerda, y + 8.0, 40.0, 8.0, "DATA DE RECEBIMENTO", "");
  p.Campo(FEsquerda + 40.0, y + 8.0, w - 40.0, 8.0, "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", "");
  p.Retangulo(FEsquerda + w, y, direita, 16.0);
  p.Texto(FEsquerda + w, y + 1.5, direita, "NF-e", 11.0, true, TAlinhamento::Centro);
  p.Texto(FEsquerda + w, y + 7.0, direita, "Nº " + Numero(FDoc.Numero), 8.0, true, TAlinhamento::Centro);
  p.Texto(FEsquerda + w, y + 11.0, direita, "SÉRIE " + Serie(FDoc.Serie), 8.0, true, TAlinhamento::Centro);
  // The cut line between the stub and the rest.
  const double corte = FOpcoes.Canhoto == TPosicaoCanhoto::Cabecalho ? y + 17.5 : y - 1.5;
  // The cut falls 1.5 mm below a stub at the top, or 1.5 mm above one at the bottom, on the side
  // that faces the rest of the sheet.
  cairo_t* c = p.Contexto();
  const double tracos[] = {1.0, 1.0};
  // The dash pattern is set between save and restore, so only the cut line is dashed and later
  // lines are solid again.
  cairo_save(c);
  cairo_set_dash(c, tracos, 2, 0);
  p.LinhaH(FEsquerda, corte, FLargura);
  cairo_restore(c);
  // 19 mm: the 16 mm stub plus the gap that holds the cut line at y + 17.5.
  return y + 19.0;
}

// A 32 mm band is split into the issuer box (40% of the width), a 34 mm document box and the key
// box taking the rest. Two field rows follow, for 46 mm in all.
double TDanfe::Cabecalho(const TPagina& p, double y, int folha, int folhas) const {
  const double altura = 32.0;
  const double emitente = FLargura * 0.40;
  const double danfe = 34.0;
  const double chave = FLargura - emitente - danfe;
  const double xDanfe = FEsquerda + emitente;
  const double xChave = xDanfe + danfe;

  // The issuer: the logo on the left when there is one, then name and address.
  p.Retangulo(FEsquerda, y, emitente, altura);
  p.Texto(FEsquerda + 0.6, y + 0.4, emitente, "IDENTIFICAÇÃO DO EMITENTE", 5.0);
  // With a logo, the name and address start 25 mm further right: the 24 mm image plus a 1 mm gap.
  double xTexto = FEsquerda + 1.0;
  if (FLogo != nullptr) {
    p.Imagem(FLogo, FEsquerda + 1.0, y + 3.0, 24.0, altura - 4.0);
    xTexto += 25.0;
  }
  const double wTexto = FEsquerda + emitente - xTexto - 1.0;
  const TEnderecoFiscal& e = FDoc.Emitente.Endereco;
  // yTexto is where the wrapped name ends, so the address follows right under however many lines
  // the name took.
  double yTexto = p.Paragrafo(xTexto, y + 4.0, wTexto, p.Quebra(FDoc.Emitente.Nome, wTexto, 9.0, true), 9.0, true,
                              TAlinhamento::Centro);
  std::vector<std::string> endereco = p.Quebra(LinhaEndereco(e.Logradouro, e.Numero, e.Complemento), wTexto, 6.5);
  endereco.push_back(e.Bairro + " - " + FormataCEP(e.CEP));
  endereco.push_back(e.Municipio + " - " + e.UF + (e.Fone.empty() ? "" : " - Fone: " + e.Fone));
  p.Paragrafo(xTexto, yTexto + 0.8, wTexto, endereco, 6.5, false, TAlinhamento::Centro);

  // The document's identification.
  p.Retangulo(xDanfe, y, danfe, altura);
  p.Texto(xDanfe, y + 1.0, danfe, "DANFE", 12.0, true, TAlinhamento::Centro);
  p.Paragrafo(xDanfe + 1.0, y + 6.0, danfe - 2.0, {"DOCUMENTO AUXILIAR", "DA NOTA FISCAL", "ELETRÔNICA"}, 5.5, false,
              TAlinhamento::Centro);
  p.Paragrafo(xDanfe + 2.0, y + 13.5, 18.0, {"0 - ENTRADA", "1 - SAÍDA"}, 6.0);
  p.Retangulo(xDanfe + danfe - 8.0, y + 13.5, 5.0, 5.0);
  // Number, series, sheet and the entry/exit digit in bold of at least 10 points.
  p.Texto(xDanfe + danfe - 8.0, y + 13.7, 5.0, FDoc.TipoOperacao, 10.0, true, TAlinhamento::Centro);
  p.Texto(xDanfe, y + 19.2, danfe, "Nº " + Numero(FDoc.Numero), 10.0, true, TAlinhamento::Centro);
  p.Texto(xDanfe, y + 23.4, danfe, "SÉRIE " + Serie(FDoc.Serie), 10.0, true, TAlinhamento::Centro);
  p.Texto(xDanfe, y + 27.6, danfe, "FOLHA " + std::to_string(folha) + "/" + std::to_string(folhas), 10.0, true,
          TAlinhamento::Centro);

  // The access key: its barcode (with quiet zones), its digits and where to consult it.
  p.Retangulo(xChave, y, chave, 13.0);
  // The bars are drawn 4 mm in from each side of the key box, leaving room for the quiet zones
  // that Code128C leaves out.
  p.Barras(xChave + 4.0, y + 1.5, chave - 8.0, 10.0, Code128C(FDoc.Chave));
  p.Campo(xChave, y + 13.0, chave, 7.0, "CHAVE DE ACESSO", FormataChave(FDoc.Chave), TAlinhamento::Centro, 7.0, true);
  p.Retangulo(xChave, y + 20.0, chave, 12.0);
  p.Paragrafo(xChave + 1.0, y + 22.5, chave - 2.0,
              {"Consulta de autenticidade no portal nacional da NF-e", "www.nfe.fazenda.gov.br/portal",
               "ou no site da Sefaz Autorizadora"},
              7.0, false, TAlinhamento::Centro);
  y += altura;

  // The receipt date and time are appended only when there is a protocol number, so a document
  // without one leaves the field blank.
  std::string protocolo = FDoc.Protocolo.Numero;
  if (!protocolo.empty()) protocolo += " - " + FormataDataHora(FDoc.Protocolo.Recebimento);
  // The nature of the operation spans the issuer and document boxes, so the protocol field lines
  // up under the key box.
  y = Linha(p, FEsquerda, y, FLargura,
            {{"NATUREZA DA OPERAÇÃO", FDoc.NaturezaOperacao, emitente + danfe},
             {"PROTOCOLO DE AUTORIZAÇÃO DE USO", protocolo, 0, TAlinhamento::Centro}});
  const double terco = FLargura / 3.0;
  return Linha(p, FEsquerda, y, FLargura,
               {{"INSCRIÇÃO ESTADUAL", FDoc.Emitente.IE, terco},
                {"INSCRIÇÃO ESTADUAL DO SUBST. TRIBUT.", FDoc.Emitente.IEST, terco},
                {"CNPJ / CPF", DocumentoDe(FDoc.Emitente), 0}});
}

double TDanfe::Destinatario(const TPagina& p, double y) const {
  const TParticipanteFiscal& d = FDoc.Destinatario;
  const TEnderecoFiscal& e = d.Endereco;
  p.Titulo(FEsquerda, y, "DESTINATÁRIO / REMETENTE");
  y += kTitulo;
  // The width of the date column. In each of the three rows the fixed widths add up to FLargura -
  // 26, so the last field, a date or time, is always 26 mm wide and the column lines up. Three
  // rows of kLinha plus the title make 24.2 mm.
  const double data = 26.0;
  y = Linha(p, FEsquerda, y, FLargura,
            {{"NOME / RAZÃO SOCIAL", d.Nome, FLargura - data - 40.0},
             {"CNPJ / CPF", DocumentoDe(d), 40.0, TAlinhamento::Centro},
             {"DATA DA EMISSÃO", FormataData(FDoc.Emissao), 0, TAlinhamento::Centro}});
  y = Linha(p, FEsquerda, y, FLargura,
            {{"ENDEREÇO", LinhaEndereco(e.Logradouro, e.Numero, e.Complemento), FLargura - data - 70.0},
             {"BAIRRO / DISTRITO", e.Bairro, 45.0},
             {"CEP", FormataCEP(e.CEP), 25.0, TAlinhamento::Centro},
             {"DATA DA SAÍDA/ENTRADA", FormataData(FDoc.SaidaEntrada), 0, TAlinhamento::Centro}});
  return Linha(p, FEsquerda, y, FLargura,
               {{"MUNICÍPIO", e.Municipio, FLargura - data - 80.0},
                {"FONE / FAX", e.Fone, 30.0},
                {"UF", e.UF, 10.0, TAlinhamento::Centro},
                {"INSCRIÇÃO ESTADUAL", d.IE, 40.0},
                {"HORA DA SAÍDA/ENTRADA", FormataHora(FDoc.SaidaEntrada), 0, TAlinhamento::Centro}});
}

// Zero when the block is hidden or has nothing to show. Otherwise it is the title plus one row per
// six duplicates, rounded up, at least one: 7 duplicates give (7 + 5) / 6 = 2 rows, or 3.2 + 14 =
// 17.2 mm. The sheet layout reserves this same height on the first sheet.
double TDanfe::AlturaFatura() const {
  if (!FOpcoes.ExibeFatura || (FDoc.Duplicatas.empty() && FDoc.FaturaNumero.empty())) return 0.0;
  const std::size_t linhas = std::max<std::size_t>(1, (FDoc.Duplicatas.size() + 5) / 6);
  return kTitulo + static_cast<double>(linhas) * kLinha;
}

double TDanfe::Fatura(const TPagina& p, double y) const {
  // This is the same test as AlturaFatura, so nothing is drawn when no height was reserved.
  if (AlturaFatura() == 0.0) return y;
  p.Titulo(FEsquerda, y, "FATURA / DUPLICATAS");
  y += kTitulo;
  // Without duplicates, the block is one row of the invoice's number and values.
  if (FDoc.Duplicatas.empty()) {
    return Linha(p, FEsquerda, y, FLargura,
                 {{"FATURA", FDoc.FaturaNumero, FLargura / 4.0},
                  {"VALOR ORIGINAL", FormataDecimal(FDoc.FaturaOriginal), FLargura / 4.0, TAlinhamento::Direita},
                  {"DESCONTO", FormataDecimal(FDoc.FaturaDesconto), FLargura / 4.0, TAlinhamento::Direita},
                  {"VALOR LÍQUIDO", FormataDecimal(FDoc.FaturaLiquido), 0, TAlinhamento::Direita}});
  }
  const double w = FLargura / 6.0;
  for (std::size_t i = 0; i < FDoc.Duplicatas.size(); ++i) {
    const TDuplicataFiscal& dup = FDoc.Duplicatas[i];
    // Six cells per row: duplicate 7 (0-based) lands in column 1 of row 1.
    const double x = FEsquerda + static_cast<double>(i % 6) * w;
    const double yDup = y + static_cast<double>(i / 6) * kLinha;
    p.Retangulo(x, yDup, w, kLinha);
    p.Texto(x + 0.6, yDup + 0.5, w - 1.2, "Num. " + dup.Numero, 6.0);
    p.Texto(x + 0.6, yDup + 2.6, w - 1.2, "Venc. " + FormataData(dup.Vencimento), 6.0);
    p.Texto(x + 0.6, yDup + 4.7, w - 1.2, "Valor R$ " + FormataDecimal(dup.Valor), 6.0);
  }
  // The title is excluded because y has already moved past it; what remains equals the rows drawn
  // above.
  return y + AlturaFatura() - kTitulo;
}

double TDanfe::Impostos(const TPagina& p, double y) const {
  const TTotaisFiscal& t = FDoc.Totais;
  p.Titulo(FEsquerda, y, "CÁLCULO DO IMPOSTO");
  y += kTitulo;
  // Two rows, five equal fields then seven, with the last of each taking any rounding left, 14 mm
  // under the title.
  const double w5 = FLargura / 5.0;
  const auto direita = TAlinhamento::Direita;
  y = Linha(p, FEsquerda, y, FLargura,
            {{"BASE DE CÁLC. DO ICMS", FormataDecimal(t.BaseICMS), w5, direita},
             {"VALOR DO ICMS", FormataDecimal(t.ValorICMS), w5, direita},
             {"BASE DE CÁLC. ICMS S.T.", FormataDecimal(t.BaseICMSST), w5, direita},
             {"VALOR DO ICMS SUBST.", FormataDecimal(t.ValorICMSST), w5, direita},
             {"V. TOTAL DOS PRODUTOS", FormataDecimal(t.ValorProdutos), 0, direita}});
  const double w7 = FLargura / 7.0;
  return Linha(p, FEsquerda, y, FLargura,
               {{"VALOR DO FRETE", FormataDecimal(t.Frete), w7, direita},
                {"VALOR DO SEGURO", FormataDecimal(t.Seguro), w7, direita},
                {"DESCONTO", FormataDecimal(t.Desconto), w7, direita},
                {"OUTRAS DESPESAS", FormataDecimal(t.Outros), w7, direita},
                {"VALOR TOTAL DO IPI", FormataDecimal(t.ValorIPI), w7, direita},
                {"V. APROX. TRIBUTOS", FormataDecimal(t.TributosAprox), w7, direita},
                {"V. TOTAL DA NOTA", FormataDecimal(t.ValorNota), 0, direita}});
}

double TDanfe::Transporte(const TPagina& p, double y) const {
  const TTransporteFiscal& t = FDoc.Transporte;
  p.Titulo(FEsquerda, y, "TRANSPORTADOR / VOLUMES TRANSPORTADOS");
  y += kTitulo;
  // The fixed widths are chosen so that the last field of the first row gets 45 mm and that of the
  // second row 30 mm, whatever FLargura is.
  y = Linha(p, FEsquerda, y, FLargura,
            {{"NOME / RAZÃO SOCIAL", t.Nome, FLargura - 125.0},
             {"FRETE POR CONTA", ModalidadeFrete(t.ModalidadeFrete), 45.0},
             {"CNPJ / CPF", FormataDocumento(t.CNPJ), 35.0, TAlinhamento::Centro},
             {"INSCRIÇÃO ESTADUAL", t.IE, 0}});
  // Weights are formatted to three decimals only when present, so an absent weight leaves its
  // field blank.
  return Linha(p, FEsquerda, y, FLargura,
               {{"ENDEREÇO", t.Endereco, FLargura - 145.0},
                {"MUNICÍPIO", t.Municipio, 35.0},
                {"UF", t.UF, 10.0, TAlinhamento::Centro},
                {"QUANTIDADE", t.Quantidade, 20.0, TAlinhamento::Direita},
                {"ESPÉCIE", t.Especie, 20.0},
                {"PESO BRUTO", t.PesoBruto.empty() ? "" : FormataDecimal(t.PesoBruto, 3), 30.0, TAlinhamento::Direita},
                {"PESO LÍQUIDO", t.PesoLiquido.empty() ? "" : FormataDecimal(t.PesoLiquido, 3), 0, TAlinhamento::Direita}});
}

// Draws a 5 mm row of column labels, each wrapped at 4.5 points within its column. It uses the
// same widths as LinhaItem so the cells line up.
double TDanfe::CabecalhoItens(const TPagina& p, double y) const {
  p.Titulo(FEsquerda, y, "DADOS DOS PRODUTOS / SERVIÇOS");
  y += kTitulo;
  double x = FEsquerda;
  for (const TColuna& coluna : kColunas) {
    const double w = coluna.Largura == 0 ? LarguraDescricaoItem(FLargura) : coluna.Largura;
    p.Retangulo(x, y, w, 5.0);
    p.Paragrafo(x + 0.3, y + 0.6, w - 0.6, p.Quebra(coluna.Rotulo, w - 0.6, 4.5), 4.5, false, TAlinhamento::Centro);
    x += w;
  }
  return y + 5.0;
}

// A negative Item marks a line of additional data carried past its box: it is drawn across the
// whole width, bold when it is the continuation's title, with no rule under it. An item row writes
// one value per column, the description as several lines, and closes with a rule at its bottom.
double TDanfe::LinhaItem(const TPagina& p, double y, const TLinhaFluxo& linha) const {
  if (linha.Item < 0) {
    p.Texto(FEsquerda + 0.8, y + 0.3, FLargura - 1.6, linha.Descricao.front(), kPontosItem, linha.Titulo);
    return y + linha.Altura;
  }
  // Item comes from Mede, which numbers the rows by their position in FDoc.Itens.
  const TItemFiscal& item = FDoc.Itens[static_cast<std::size_t>(linha.Item)];
  // Indexed like kColunas. The description's column is drawn from linha.Descricao, so its entry
  // here is empty. Quantity and unit value take four decimals.
  const std::string valores[] = {
      item.Codigo, "", item.NCM, item.CST, item.CFOP, item.Unidade,
      FormataDecimal(item.Quantidade, 4), FormataDecimal(item.ValorUnitario, 4), FormataDecimal(item.ValorTotal),
      FormataDecimal(item.BaseICMS), FormataDecimal(item.ValorICMS), FormataDecimal(item.ValorIPI),
      FormataDecimal(item.AliquotaICMS), FormataDecimal(item.AliquotaIPI),
  };
  double x = FEsquerda;
  for (std::size_t i = 0; i < std::size(kColunas); ++i) {
    const double w = kColunas[i].Largura == 0 ? LarguraDescricaoItem(FLargura) : kColunas[i].Largura;
    if (kColunas[i].Largura == 0) {
      p.Paragrafo(x + 0.5, y + 0.3, w - 1.0, linha.Descricao, kPontosItem);
    } else {
      p.Texto(x + 0.5, y + 0.3, w - 1.0, valores[i], kPontosItem, false, kColunas[i].Alinhamento);
    }
    x += w;
  }
  p.LinhaH(FEsquerda, y + linha.Altura, FLargura);
  return y + linha.Altura;
}

// The fisco box is 30% of the width up to 60 mm (57 mm at 190, 60 mm at 250), and the
// complementary box takes the rest. Both texts come from Mede, already wrapped and cut to what
// altura holds.
void TDanfe::DadosAdicionais(const TPagina& p, double y, double altura) const {
  p.Titulo(FEsquerda, y, "DADOS ADICIONAIS");
  y += kTitulo;
  const double fisco = std::min(60.0, FLargura * 0.3);
  const double complementar = FLargura - fisco;
  p.Retangulo(FEsquerda, y, complementar, altura);
  p.Texto(FEsquerda + 0.6, y + 0.4, complementar, "INFORMAÇÕES COMPLEMENTARES", 5.0);
  p.Paragrafo(FEsquerda + 0.8, y + 2.8, complementar - 1.6, FComplementar, 6.0);
  p.Retangulo(FEsquerda + complementar, y, fisco, altura);
  p.Texto(FEsquerda + complementar + 0.6, y + 0.4, fisco, "RESERVADO AO FISCO", 5.0);
  p.Paragrafo(FEsquerda + complementar + 0.8, y + 2.8, fisco - 1.6, FFisco, 6.0);
}

// The system's text sits right-aligned in the last 5.5-point line above the bottom margin.
void TDanfe::Rodape(const TPagina& p) const {
  p.Texto(FEsquerda, FBase - TPagina::AlturaLinha(5.5), FLargura, FOpcoes.Sistema, 5.5, false, TAlinhamento::Direita);
}
