#pragma once

#include <cstdint>

#include "archive/ZipExtract.h"

class TDataSession;

// The limits on an update package, which comes from outside (a download, a share, the
// user's downloads), each a database parameter read at every use. A value that is no
// positive number falls back to its default rather than to no limit.
//
//   AtualizacaoTamanhoMaximoMB   512    the largest download taken, in MiB
//   AtualizacaoExtracaoMaximaMB  2048   the most bytes its extraction writes, in MiB
//   AtualizacaoEntradasMaximas   10000  the most entries its archive may hold

// The largest download in bytes.
std::int64_t AtualizacaoTamanhoMaximo(TDataSession& sessao);

// The rules an update archive is extracted under: every entry, within the byte and entry
// limits, modes as the archive sets them.
ZipRegras AtualizacaoRegrasExtracao(TDataSession& sessao);
