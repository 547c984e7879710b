/*
 * Draws the printouts' text, frames, bar codes, QR codes, images and watermark on a cairo context
 * that the constructor scales so one user unit is one millimetre, while font sizes arrive in
 * points and are converted here. Text is fitted by measuring UTF-8 characters one at a time: Texto
 * cuts one line with an ellipsis, and Quebra breaks a text into lines that Paragrafo then draws
 * one under another. LarguraCaractere measures in whatever font is selected, so Fonte must run
 * before it. Drawing calls are not checked one by one; FimDePagina reads the context's state once
 * a page ends.
 */
#include "printing/Pagina.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMmPorPonto = 25.4 / 72.0;
constexpr const char* kFonte = "DejaVu Sans";

// The end of the UTF-8 character that starts at inicio: the bytes that continue it.
std::size_t FimDoCaractere(const std::string& texto, std::size_t inicio) {
  // Starts one byte on and steps over bytes of the form 10xxxxxx, so for a two-byte "é" at 0 this
  // returns 2.
  std::size_t fim = inicio + 1;
  while (fim < texto.size() && (static_cast<unsigned char>(texto[fim]) & 0xC0) == 0x80) ++fim;
  return fim;
}

std::vector<std::string> Paragrafos(const std::string& texto) {
  // Always at least one part, so an empty text gives one empty paragraph. Each "\n" or "|" opens a
  // new part, so "a||b" gives "a", "" and "b", and "\r" is dropped so that a CRLF breaks only
  // once.
  std::vector<std::string> partes(1);
  for (char c : texto) {
    if (c == '\n' || c == '|') {
      partes.emplace_back();
    } else if (c != '\r') {
      partes.back() += c;
    }
  }
  return partes;
}

}  // namespace

TFalhaDesenho FimDePagina(cairo_t* contexto, int pagina) {
  const cairo_status_t estado = cairo_status(contexto);
  return estado == CAIRO_STATUS_SUCCESS ? TFalhaDesenho{} : TFalhaDesenho{pagina, estado};
}

TPagina::TPagina(cairo_t* contexto, double linha) : FContexto(contexto), FLinha(linha) {
  // Scaling by points per mm makes one user unit one millimetre on a surface measured in points;
  // every later coordinate and font size relies on it.
  cairo_scale(FContexto, 1.0 / kMmPorPonto, 1.0 / kMmPorPonto);
}

// The size in mm times 1.25 for leading: 10 pt gives 10 × 0.3528 × 1.25 ≈ 4.41 mm.
double TPagina::AlturaLinha(double pontos) { return pontos * kMmPorPonto * 1.25; }

void TPagina::Fonte(double pontos, bool negrito) const {
  cairo_select_font_face(FContexto, kFonte, CAIRO_FONT_SLANT_NORMAL,
                         negrito ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(FContexto, pontos * kMmPorPonto);
}

double TPagina::LarguraTexto(const std::string& texto, double pontos, bool negrito) const {
  Fonte(pontos, negrito);
  cairo_text_extents_t medida;
  cairo_text_extents(FContexto, texto.c_str(), &medida);
  // Uses x_advance rather than the ink width, so trailing spaces count and the widths of pieces
  // placed one after another add up.
  return medida.x_advance;
}

double TPagina::LarguraCaractere(const std::string& texto, std::size_t inicio, std::size_t fim) const {
  cairo_text_extents_t medida;
  cairo_text_extents(FContexto, texto.substr(inicio, fim - inicio).c_str(), &medida);
  return medida.x_advance;
}

void TPagina::Texto(double x, double y, double largura, const std::string& texto, double pontos, bool negrito,
                    TAlinhamento alinhamento) const {
  if (texto.empty()) return;
  std::string linha = texto;
  double medida = LarguraTexto(linha, pontos, negrito);
  // When the text is too wide, characters are added while their width plus the ellipsis still
  // fits. If not even the first character fits, fim stays 0 and only "…" is drawn.
  if (medida > largura) {
    // The longest start that fits with "…", its characters measured once each.
    const std::string reticencias = "…";
    // The ellipsis is measured in the font that LarguraTexto just selected, as LarguraCaractere
    // requires.
    const double larguraReticencias = LarguraCaractere(reticencias, 0, reticencias.size());
    double acumulado = 0.0;
    std::size_t fim = 0;
    for (std::size_t i = 0; i < texto.size();) {
      const std::size_t proximo = FimDoCaractere(texto, i);
      const double comEste = acumulado + LarguraCaractere(texto, i, proximo);
      if (comEste + larguraReticencias > largura) break;
      acumulado = comEste;
      fim = i = proximo;
    }
    linha = texto.substr(0, fim) + reticencias;
    medida = LarguraTexto(linha, pontos, negrito);
  }
  double inicio = x;
  if (alinhamento == TAlinhamento::Centro) inicio = x + (largura - medida) / 2.0;
  if (alinhamento == TAlinhamento::Direita) inicio = x + largura - medida;
  cairo_font_extents_t fonte;
  cairo_font_extents(FContexto, &fonte);
  // cairo places text by its baseline, so the font's ascent is added to put the line's top at y.
  cairo_move_to(FContexto, inicio, y + fonte.ascent);
  cairo_show_text(FContexto, linha.c_str());
}

// One pass over the text, each character measured once: cairo's text places each glyph
// at the advance of the one before, without kerning, so summing the characters' advances
// in their order gives the width cairo_text_extents gives the whole.
std::vector<std::string> TPagina::Quebra(const std::string& texto, double largura, double pontos, bool negrito) const {
  Fonte(pontos, negrito);
  // The space is measured once, in the font chosen just before, and is added between the words of
  // a line.
  const double espaco = LarguraCaractere(" ", 0, 1);
  std::vector<std::string> linhas;
  for (const std::string& paragrafo : Paragrafos(texto)) {
    std::string linha;
    double larguraLinha = 0.0;
    bool algum = false;
    std::size_t i = 0;
    while (i < paragrafo.size()) {
      std::size_t fim = paragrafo.find(' ', i);
      if (fim == std::string::npos) fim = paragrafo.size();
      const std::size_t inicio = i;
      i = fim + 1;
      // Runs of spaces produce empty words, which are skipped, so two spaces between words print
      // as one.
      if (fim == inicio) continue;
      algum = true;
      if (!linha.empty()) {
        // Tries the word after a space and stops summing as soon as the total passes the width.
        // For example, 60 mm used, a 1.5 mm space and a 10 mm word give 71.5 mm, which fits a 75
        // mm line.
        double tentativa = larguraLinha + espaco;
        for (std::size_t c = inicio; c < fim && tentativa <= largura;) {
          const std::size_t proximo = FimDoCaractere(paragrafo, c);
          tentativa += LarguraCaractere(paragrafo, c, proximo);
          c = proximo;
        }
        if (tentativa <= largura) {
          linha.append(" ").append(paragrafo, inicio, fim - inicio);
          larguraLinha = tentativa;
          continue;
        }
        // The word does not fit, so the finished line is emitted and the word begins the next one.
        linhas.push_back(linha);
      }
      // The word starts a line; one wider than the line is cut where it stops fitting
      // (at least one character a line).
      std::size_t inicioLinha = inicio;
      double acumulado = 0.0;
      for (std::size_t c = inicio; c < fim;) {
        const std::size_t proximo = FimDoCaractere(paragrafo, c);
        const double caractere = LarguraCaractere(paragrafo, c, proximo);
        // The condition c > inicioLinha keeps at least one character on each piece, so a character
        // wider than the line still moves the loop forward.
        if (acumulado + caractere > largura && c > inicioLinha) {
          linhas.push_back(paragrafo.substr(inicioLinha, c - inicioLinha));
          inicioLinha = c;
          acumulado = 0.0;
        }
        acumulado += caractere;
        c = proximo;
      }
      // The word's last piece stays open as the current line, so the words that follow can join
      // it.
      linha = paragrafo.substr(inicioLinha, fim - inicioLinha);
      larguraLinha = acumulado;
    }
    // An empty paragraph, or one made only of spaces, gives an empty line, which keeps the blank
    // row between breaks.
    if (!linha.empty() || !algum) linhas.push_back(linha);
  }
  while (!linhas.empty() && linhas.back().empty()) linhas.pop_back();
  // Trailing empty lines were popped just above, so a text made only of breaks gives an empty
  // list.
  return linhas;
}

double TPagina::Paragrafo(double x, double y, double largura, const std::vector<std::string>& linhas, double pontos,
                          bool negrito, TAlinhamento alinhamento) const {
  for (const std::string& linha : linhas) {
    Texto(x, y, largura, linha, pontos, negrito, alinhamento);
    // Each line moves y down by AlturaLinha: three lines at 7 pt add about 3 × 3.09 ≈ 9.26 mm.
    y += AlturaLinha(pontos);
  }
  return y;
}

void TPagina::Retangulo(double x, double y, double largura, double altura) const {
  // FLinha is in points and the user space is in mm, hence the conversion: 0.5 pt is about 0.18
  // mm.
  cairo_set_line_width(FContexto, FLinha * kMmPorPonto);
  cairo_rectangle(FContexto, x, y, largura, altura);
  cairo_stroke(FContexto);
}

void TPagina::LinhaH(double x, double y, double largura) const {
  cairo_set_line_width(FContexto, FLinha * kMmPorPonto);
  cairo_move_to(FContexto, x, y);
  cairo_line_to(FContexto, x + largura, y);
  cairo_stroke(FContexto);
}

void TPagina::Campo(double x, double y, double largura, double altura, const std::string& rotulo,
                    const std::string& valor, TAlinhamento alinhamento, double pontosValor, bool negrito) const {
  Retangulo(x, y, largura, altura);
  Texto(x + 0.6, y + 0.4, largura - 1.2, rotulo, 5.0);
  const double topoValor = y + 0.4 + AlturaLinha(5.0);
  const double resto = altura - (topoValor - y);
  // The value is centred in the space left under the label. An 8 mm field leaves about 5.4 mm, so
  // a 7.5 pt line of about 3.3 mm starts about 1 mm lower. The max keeps the value from rising
  // into the label when the field is short.
  Texto(x + 0.8, topoValor + std::max(0.0, (resto - AlturaLinha(pontosValor)) / 2.0), largura - 1.6, valor,
        pontosValor, negrito, alinhamento);
}

void TPagina::Titulo(double x, double y, const std::string& titulo) const { Texto(x, y, 200.0, titulo, 6.0, true); }

void TPagina::Barras(double x, double y, double largura, double altura, const std::vector<int>& larguras) const {
  int modulos = 0;
  for (int run : larguras) modulos += run;
  // No runs means nothing to draw, and this return also avoids dividing by zero.
  if (modulos == 0) return;
  // Each module is an equal share of the width: runs 2, 1, 2 over 10 mm give 2 mm modules, with
  // bars at 0–4 and 6–10 mm.
  const double modulo = largura / modulos;
  double posicao = x;
  for (std::size_t i = 0; i < larguras.size(); ++i) {
    const double run = larguras[i] * modulo;
    // Even positions are bars and odd ones are spaces, which only move the position; all the bars
    // are filled together by one cairo_fill.
    if (i % 2 == 0) cairo_rectangle(FContexto, posicao, y, run, altura);
    posicao += run;
  }
  cairo_fill(FContexto);
}

void TPagina::QrCode(double x, double y, double lado, const TQrCodeMatriz& matriz) const {
  if (matriz.Lado == 0) return;
  // A 25-module code in a 30 mm square gives 1.2 mm modules.
  const double modulo = lado / matriz.Lado;
  // One rectangle per run of dark modules in a row: a smaller PDF, and no hairline
  // seams between neighbours when the page is rasterised.
  for (int linha = 0; linha < matriz.Lado; ++linha) {
    for (int coluna = 0; coluna < matriz.Lado;) {
      if (!matriz.Escuro(linha, coluna)) {
        ++coluna;
        continue;
      }
      int fim = coluna;
      while (fim < matriz.Lado && matriz.Escuro(linha, fim)) ++fim;
      cairo_rectangle(FContexto, x + coluna * modulo, y + linha * modulo, (fim - coluna) * modulo, modulo);
      coluna = fim;
    }
  }
  cairo_fill(FContexto);
}

void TPagina::Imagem(cairo_surface_t* imagem, double x, double y, double largura, double altura) const {
  const int w = cairo_image_surface_get_width(imagem);
  const int h = cairo_image_surface_get_height(imagem);
  if (w <= 0 || h <= 0) return;
  // The smaller ratio keeps the whole image inside the box. A 200 × 100 px image in a 40 × 40 mm
  // box gets 0.2, so it is drawn 40 × 20 mm and shifted 10 mm down to centre it.
  const double escala = std::min(largura / w, altura / h);
  // save and restore undo the translation, the scale and the image source, so later drawing keeps
  // the page's mm space.
  cairo_save(FContexto);
  cairo_translate(FContexto, x + (largura - w * escala) / 2.0, y + (altura - h * escala) / 2.0);
  cairo_scale(FContexto, escala, escala);
  cairo_set_source_surface(FContexto, imagem, 0, 0);
  cairo_paint(FContexto);
  cairo_restore(FContexto);
}

void TPagina::MarcaDagua(const std::string& texto, double x, double y, double largura, double altura) const {
  if (texto.empty()) return;
  cairo_save(FContexto);
  // Rotating by minus the diagonal's angle makes the text rise from the lower left to the upper
  // right, because y grows downwards.
  const double angulo = std::atan2(altura, largura);
  const double diagonal = std::hypot(largura, altura) * 0.8;
  double pontos = 60.0;
  const double medida = LarguraTexto(texto, pontos, true);
  // The size is 60 pt unless the text would pass 80% of the diagonal; in that case it shrinks in
  // proportion to the measured width.
  if (medida > diagonal) pontos *= diagonal / medida;
  Fonte(pontos, true);
  cairo_text_extents_t extensao;
  cairo_text_extents(FContexto, texto.c_str(), &extensao);
  cairo_translate(FContexto, x + largura / 2.0, y + altura / 2.0);
  cairo_rotate(FContexto, -angulo);
  cairo_set_source_rgba(FContexto, 0.6, 0.6, 0.6, 0.35);
  // Centres the text on the area's middle: half its advance to the left, and the baseline half its
  // height below.
  cairo_move_to(FContexto, -extensao.x_advance / 2.0, extensao.height / 2.0);
  cairo_show_text(FContexto, texto.c_str());
  cairo_restore(FContexto);
}
