#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "printing/QrCodeMatriz.h"

enum class TAlinhamento { Esquerda, Centro, Direita };

struct TDestroiContexto {
  void operator()(cairo_t* contexto) const { cairo_destroy(contexto); }
};
using TContexto = std::unique_ptr<cairo_t, TDestroiContexto>;

// What cut a printout's drawing short. Cairo keeps its first error (a text that is not
// UTF-8, for one) and ignores every call after it, so what follows would be left out
// without a word: each page's context is checked when the page ends.
struct TFalhaDesenho {
  int Pagina = 0;  // counted from 1 over every copy
  cairo_status_t Estado = CAIRO_STATUS_SUCCESS;
  explicit operator bool() const { return Estado != CAIRO_STATUS_SUCCESS; }
};
// The context's state at the end of the page (numbered from 1); no failure when it drew.
TFalhaDesenho FimDePagina(cairo_t* contexto, int pagina);

// The drawing primitives of the printouts on a cairo context, in millimetres from the
// page's top left corner, with DejaVu Sans. Font sizes are in points. Borrowed context:
// the caller owns it and its surface.
class TPagina {
 public:
  // Scales the context to millimetres; linha: frame line width in points.
  TPagina(cairo_t* contexto, double linha = 0.5);

  cairo_t* Contexto() const { return FContexto; }

  // Height of one text line of the size, in mm (the font size plus its leading).
  static double AlturaLinha(double pontos);

  double LarguraTexto(const std::string& texto, double pontos, bool negrito) const;
  // One line whose top is at y inside [x, x + largura]; cut with "…" when too wide (in
  // time linear in the text's length).
  void Texto(double x, double y, double largura, const std::string& texto, double pontos, bool negrito = false,
             TAlinhamento alinhamento = TAlinhamento::Esquerda) const;
  // The text broken at spaces (and inside words longer than the width) into lines that
  // fit largura; a line break or "|" (the product's line break mark in the XML's
  // texts) starts a new line. Linear in the text's length.
  std::vector<std::string> Quebra(const std::string& texto, double largura, double pontos, bool negrito = false) const;
  // The lines one under the other from y; returns the y under the last.
  double Paragrafo(double x, double y, double largura, const std::vector<std::string>& linhas, double pontos,
                   bool negrito = false, TAlinhamento alinhamento = TAlinhamento::Esquerda) const;

  void Retangulo(double x, double y, double largura, double altura) const;
  void LinhaH(double x, double y, double largura) const;
  // A framed field: its label small and in capitals at the top, its value under it.
  void Campo(double x, double y, double largura, double altura, const std::string& rotulo, const std::string& valor,
             TAlinhamento alinhamento = TAlinhamento::Esquerda, double pontosValor = 7.5, bool negrito = false) const;
  // A block's title (bold capitals) above its fields.
  void Titulo(double x, double y, const std::string& titulo) const;

  // Bars of a Code 128 run list (bar first) filling largura, quiet zones left to the caller.
  void Barras(double x, double y, double largura, double altura, const std::vector<int>& larguras) const;
  void QrCode(double x, double y, double lado, const TQrCodeMatriz& matriz) const;
  // The image scaled to fit the box, keeping its proportions, centred.
  void Imagem(cairo_surface_t* imagem, double x, double y, double largura, double altura) const;
  // The text large, light grey and diagonal across the area.
  void MarcaDagua(const std::string& texto, double x, double y, double largura, double altura) const;

 private:
  void Fonte(double pontos, bool negrito) const;
  // The advance of texto's character at [inicio, fim) in the font last chosen.
  double LarguraCaractere(const std::string& texto, std::size_t inicio, std::size_t fim) const;

  cairo_t* FContexto;
  double FLinha;
};
