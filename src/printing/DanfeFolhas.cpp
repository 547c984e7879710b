/*
 * Lays the DANFE out over sheets and draws them. Mede wraps the additional data and each item's
 * description and builds FFluxo, the rows below the item header with their heights. Folhas then
 * cuts that flow into sheets from the room left on the first sheet and on the following ones, and
 * DesenhaFolha draws one sheet from those results. The three must run in that order, as Desenha
 * runs them. The block heights below must equal what the block methods advance y by.
 */
#include <algorithm>
#include <cairo-pdf.h>

#include <cmath>

#include "printing/DanfeFolhas.h"
#include "printing/LayoutDanfe.h"

namespace {

constexpr double kCanhoto = 19.0;
constexpr double kCabecalho = 46.0;
constexpr double kDestinatario = kTitulo + 21.0;
constexpr double kImpostos = kTitulo + 14.0;
constexpr double kTransporte = kTitulo + 14.0;
constexpr double kCabecalhoItens = kTitulo + 5.0;
constexpr double kRodape = 3.0;
constexpr double kAdicionais = 30.0;         // the additional data box's fixed height
constexpr double kAdicionaisMaximo = 120.0;  // and its limit when it takes its text's
constexpr double kTopoTextoAdicionais = 2.8;

// Joins the non-empty parts with '|': {"", "A", "B"} gives "A|B".
std::string Junta(const std::vector<std::string>& partes) {
  std::string texto;
  for (const std::string& parte : partes) {
    if (parte.empty()) continue;
    if (!texto.empty()) texto += '|';
    texto += parte;
  }
  return texto;
}

}  // namespace

TFalhaDesenho DesenhaDanfe(cairo_surface_t* pdf, const TDocumentoFiscal& documento, const TOpcoesDanfe& opcoes,
                           cairo_surface_t* logo) {
  return TDanfe(documento, opcoes, logo).Desenha(pdf);
}

double TDanfe::AlturaCabecalhoAdicionais() const { return kTitulo + FAlturaAdicionais; }

void TDanfe::Mede(const TPagina& p) {
  const double fisco = std::min(60.0, FLargura * 0.3);
  const double complementar = FLargura - fisco;
  const double linha = TPagina::AlturaLinha(6.0);
  std::vector<std::string> texto = p.Quebra(
      Junta({FDoc.Ambiente == "2" ? "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL" : "", FDoc.InfComplementar,
             FOpcoes.TextoTributos}),
      complementar - 1.6, 6.0);
  FFisco = p.Quebra(FDoc.InfFisco, fisco - 1.6, 6.0);
  const auto necessario = [&](std::size_t linhas) { return kTopoTextoAdicionais + linhas * linha + 0.8; };
  FAlturaAdicionais = kAdicionais;
  if (FOpcoes.ExpandeDadosAdicionais) {
    // When expanded, the box takes what the longer of the two texts needs, but never less than 30
    // mm nor more than 120 mm.
    FAlturaAdicionais = std::clamp(necessario(std::max(texto.size(), FFisco.size())), kAdicionais, kAdicionaisMaximo);
  }
  // cabem counts the lines the chosen height holds. Fisco lines beyond it are dropped, while
  // complementary ones move into the flow below.
  const auto cabem = static_cast<std::size_t>(std::floor((FAlturaAdicionais - kTopoTextoAdicionais - 0.8) / linha));
  if (FFisco.size() > cabem) FFisco.resize(cabem);

  FFluxo.clear();
  const double descricao = LarguraDescricaoItem(FLargura) - 1.0;
  const double linhaItem = TPagina::AlturaLinha(kPontosItem);
  for (std::size_t i = 0; i < FDoc.Itens.size(); ++i) {
    const TItemFiscal& item = FDoc.Itens[i];
    TLinhaFluxo fluxo;
    fluxo.Item = static_cast<int>(i);
    fluxo.Descricao = p.Quebra(item.InfAdProd.empty() ? item.Descricao : item.Descricao + "|" + item.InfAdProd,
                               descricao, kPontosItem);
    // An item with no description still gets one empty line, so its row has a height.
    if (fluxo.Descricao.empty()) fluxo.Descricao.emplace_back();
    fluxo.Altura = static_cast<double>(fluxo.Descricao.size()) * linhaItem + 0.8;
    FFluxo.push_back(std::move(fluxo));
  }
  // What the box cannot hold continues after the items, never cut away.
  if (texto.size() > cabem) {
    // The continuation's title row is 0.8 mm taller than the text rows that follow it.
    FFluxo.push_back({-1, {"DADOS ADICIONAIS (CONTINUAÇÃO)"}, linhaItem + 0.8, true});
    for (std::size_t i = cabem; i < texto.size(); ++i) FFluxo.push_back({-1, {texto[i]}, linhaItem, false});
    texto.resize(cabem);
  }
  FComplementar = std::move(texto);
}

void TDanfe::Folhas() {
  // The room for the flow on the first sheet, after every fixed block, the additional data and the
  // footer. Later sheets repeat only the header and the item header.
  const double primeira = FBase - kRodape - AlturaCabecalhoAdicionais() -
                          (FTopo + kCanhoto + kCabecalho + kDestinatario + AlturaFatura() + kImpostos + kTransporte +
                           kCabecalhoItens);
  const double seguintes = FBase - kRodape - (FTopo + kCabecalho + kCabecalhoItens);
  FFolhas.clear();
  TFolha folha;
  double livre = primeira;
  for (std::size_t i = 0; i < FFluxo.size(); ++i) {
    // The i > folha.Inicio test keeps at least one row per sheet, so a row taller than a sheet
    // still advances. With 100 mm free and rows of 60 and 50, the first row fits and leaves 40,
    // and the second opens a new sheet.
    if (FFluxo[i].Altura > livre && i > folha.Inicio) {
      folha.Fim = i;
      FFolhas.push_back(folha);
      folha.Inicio = i;
      livre = seguintes;
    }
    livre -= FFluxo[i].Altura;
  }
  // The last sheet is always added, so an empty flow still gives one sheet.
  folha.Fim = FFluxo.size();
  FFolhas.push_back(folha);
}

void TDanfe::DesenhaFolha(const TPagina& p, std::size_t indice) const {
  p.MarcaDagua(FOpcoes.MarcaDagua, FEsquerda, FTopo, FLargura, FBase - FTopo);
  const int folha = static_cast<int>(indice) + 1;
  const int folhas = static_cast<int>(FFolhas.size());
  const bool primeira = indice == 0;
  const bool canhotoAcima = FOpcoes.Canhoto == TPosicaoCanhoto::Cabecalho;
  double y = FTopo;
  if (primeira && canhotoAcima) y = Canhoto(p, y);
  y = Cabecalho(p, y, folha, folhas);
  if (primeira) {
    y = Destinatario(p, y);
    y = Fatura(p, y);
    y = Impostos(p, y);
    y = Transporte(p, y);
  }
  y = CabecalhoItens(p, y);
  for (std::size_t i = FFolhas[indice].Inicio; i < FFolhas[indice].Fim; ++i) y = LinhaItem(p, y, FFluxo[i]);
  if (primeira) {
    // On the first sheet the additional data sits against the bottom, above the stub when the stub
    // is not at the top. With the stub at base + 2, its cut line falls at base + 0.5.
    double base = FBase - kRodape;
    if (!canhotoAcima) {
      base -= kCanhoto;
      Canhoto(p, base + 2.0);
    }
    DadosAdicionais(p, base - AlturaCabecalhoAdicionais(), FAlturaAdicionais);
  }
  Rodape(p);
}

TFalhaDesenho TDanfe::Desenha(cairo_surface_t* pdf) {
  // A4 in points: 210 mm * 72 / 25.4 is about 595.3.
  cairo_pdf_surface_set_size(pdf, kLarguraFolha * 72.0 / 25.4, kAlturaFolha * 72.0 / 25.4);
  const TContexto contexto(cairo_create(pdf));
  const TPagina pagina(contexto.get(), 0.5 * std::max(1, FOpcoes.EspessuraBorda));
  Mede(pagina);
  Folhas();
  int numero = 0;
  for (int copia = 0; copia < std::max(1, FOpcoes.Copias); ++copia) {
    for (std::size_t folha = 0; folha < FFolhas.size(); ++folha) {
      DesenhaFolha(pagina, folha);
      cairo_show_page(contexto.get());
      // Pages are numbered across copies, and the first failure stops the drawing and is returned.
      if (const TFalhaDesenho falha = FimDePagina(contexto.get(), ++numero)) return falha;
    }
  }
  return {};
}
