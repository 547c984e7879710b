/*
 * Encodes the text with libqrencode in byte mode at level M, where version 0 asks for the smallest
 * version that fits. The modules are copied into TQrCodeMatriz and libqrencode's result is then
 * freed.
 */
#include "printing/QrCodeMatriz.h"

#include <qrencode.h>

TQrCodeMatriz QrCodeDe(const std::string& texto) {
  TQrCodeMatriz matriz;
  if (texto.empty()) return matriz;
  QRcode* codigo = QRcode_encodeData(static_cast<int>(texto.size()), reinterpret_cast<const unsigned char*>(texto.data()),
                                     0, QR_ECLEVEL_M);
  if (codigo == nullptr) return matriz;
  matriz.Lado = codigo->width;
  matriz.Escuros.resize(static_cast<std::size_t>(codigo->width) * static_cast<std::size_t>(codigo->width));
  // Bit 0 of each byte marks a dark module.
  for (std::size_t i = 0; i < matriz.Escuros.size(); ++i) matriz.Escuros[i] = (codigo->data[i] & 1) != 0;
  QRcode_free(codigo);
  return matriz;
}
