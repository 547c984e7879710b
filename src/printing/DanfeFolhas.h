#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "printing/DocumentoFiscal.h"
#include "printing/OpcoesDanfe.h"
#include "printing/Pagina.h"

// The width left to the item description in a table of the given width.
double LarguraDescricaoItem(double largura);
inline constexpr double kPontosItem = 5.5;
// The height of a block's title.
inline constexpr double kTitulo = 3.2;

// The DANFE's drawing, shared by its blocks (DanfeBlocos.cpp) and its sheets
// (DanfeFolhas.cpp). Sizes in millimetres.
class TDanfe {
 public:
  TDanfe(const TDocumentoFiscal& documento, const TOpcoesDanfe& opcoes, cairo_surface_t* logo);
  TFalhaDesenho Desenha(cairo_surface_t* pdf);

  static constexpr double kLarguraFolha = 210.0;
  static constexpr double kAlturaFolha = 297.0;

 private:
  // One thing of the flow below the item header: an item's row, or a line of the
  // additional data that its box could not hold.
  struct TLinhaFluxo {
    int Item = -1;                       // index in the items, -1 for a text line
    std::vector<std::string> Descricao;  // the item's description lines, or the text line
    double Altura = 0.0;
    bool Titulo = false;                 // the continuation's title line
  };
  struct TFolha {
    std::size_t Inicio = 0, Fim = 0;  // the flow's range on this sheet
  };

  // Blocks: each draws from y and returns the y under it.
  double Canhoto(const TPagina& p, double y) const;
  double Cabecalho(const TPagina& p, double y, int folha, int folhas) const;
  double Destinatario(const TPagina& p, double y) const;
  double Fatura(const TPagina& p, double y) const;
  double AlturaFatura() const;
  double Impostos(const TPagina& p, double y) const;
  double Transporte(const TPagina& p, double y) const;
  double CabecalhoItens(const TPagina& p, double y) const;
  double LinhaItem(const TPagina& p, double y, const TLinhaFluxo& linha) const;
  void DadosAdicionais(const TPagina& p, double y, double altura) const;
  void Rodape(const TPagina& p) const;

  // Sheets: the flow measured and cut into sheets.
  void Mede(const TPagina& p);
  void Folhas();
  void DesenhaFolha(const TPagina& p, std::size_t indice) const;
  double AlturaCabecalhoAdicionais() const;

  const TDocumentoFiscal& FDoc;
  const TOpcoesDanfe& FOpcoes;
  cairo_surface_t* FLogo;
  double FEsquerda, FLargura, FTopo, FBase;  // the printable area
  std::vector<std::string> FComplementar;     // the additional data lines in its box
  std::vector<std::string> FFisco;
  double FAlturaAdicionais = 0.0;
  std::vector<TLinhaFluxo> FFluxo;
  std::vector<TFolha> FFolhas;
};
