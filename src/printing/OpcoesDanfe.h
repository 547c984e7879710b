#pragma once

#include <string>

// Where the DANFE's stub (the receipt the recipient signs) goes.
enum class TPosicaoCanhoto { Cabecalho, Rodape };

// How the printouts are drawn: the fiscal module fills it from its DANFE settings.
struct TOpcoesDanfe {
  // The layout's name: for the NFe "DANFeRetrato" or "DANFeRetratoNovo" (portrait A4),
  // for the NFCe "DANFeNFCe" (80 mm receipt); empty takes the model's standard layout,
  // and so does a name this renderer does not know or that belongs to the other model
  // (with a log line).
  std::string Layout;
  // Page margins in millimetres (for the receipt, left and right narrow its 80 mm).
  double MargemSuperior = 5.0;
  double MargemInferior = 5.0;
  double MargemEsquerda = 5.0;
  double MargemDireita = 5.0;
  // Drawn across every page, light, when not empty.
  std::string MarcaDagua;
  // The whole document is repeated this many times in the one PDF (at least once).
  int Copias = 1;
  // The issuer's logo, a PNG or an uncompressed 24/32-bit BMP; left out (logged) when
  // missing or unreadable.
  std::string Logo;
  TPosicaoCanhoto Canhoto = TPosicaoCanhoto::Cabecalho;
  // Printed at the foot of each page.
  std::string Sistema = "Tirsel - Mercatil";
  // The DANFE's billing block (fatura/duplicatas) when the XML has one.
  bool ExibeFatura = true;
  // The additional data box takes the height of its text; otherwise it keeps its fixed
  // height and the text that does not fit continues after the items.
  bool ExpandeDadosAdicionais = false;
  // A text on the approximate taxes, printed in the additional data when not empty.
  std::string TextoTributos;
  // Frame line width: 1 is 0.5 pt, each further unit adds as much.
  int EspessuraBorda = 1;
};
