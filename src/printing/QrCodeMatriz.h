#pragma once

#include <string>
#include <vector>

// The modules of a QR code (ISO/IEC 18004) for a text, through libqrencode: byte mode,
// error correction level M, the smallest version that holds it. Lado 0 when the text
// cannot be encoded (empty or too long).
struct TQrCodeMatriz {
  int Lado = 0;                 // modules a side, without the quiet zone
  std::vector<bool> Escuros;    // row by row, Lado * Lado
  bool Escuro(int linha, int coluna) const { return Escuros[static_cast<std::size_t>(linha * Lado + coluna)]; }
};

TQrCodeMatriz QrCodeDe(const std::string& texto);
