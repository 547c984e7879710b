/*
 * Applies the daily log retention in one pass over the folder, taking only files named as the
 * prefix, an eight-digit day and ".log" or ".log.gz". Files past the days kept are removed, and
 * older plain logs are listed and then gzipped one by one through an AtomicFile. Every action and
 * failure comes back as a log line rather than an exception.
 */
#include "runtime/LogRetention.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <vector>

#include "common/AtomicFile.h"
#include "common/UniqueFd.h"

namespace fs = std::filesystem;

namespace {

// The day named by "<prefixo><yyyyMMdd><sufixo>", if the name is exactly that.
std::optional<TDateTime> DiaDoNome(const std::string& nome, const std::string& prefixo, const std::string& sufixo) {
  if (nome.size() != prefixo.size() + 8 + sufixo.size() || !nome.starts_with(prefixo) || !nome.ends_with(sufixo))
    return std::nullopt;
  const std::string data = nome.substr(prefixo.size(), 8);
  for (const char c : data)
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  // Month and day are range-checked first. An impossible day such as the 31st of a 30-day month is
  // left to EncodeDate, whose exception gives no day.
  const int ano = std::stoi(data.substr(0, 4)), mes = std::stoi(data.substr(4, 2)), dia = std::stoi(data.substr(6, 2));
  if (mes < 1 || mes > 12 || dia < 1 || dia > 31) return std::nullopt;
  try {
    return EncodeDate(ano, mes, dia);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// gzip of origem into destino, whole or not at all; the original is removed after. A
// destino already there is the complete result of a run stopped before that removal.
Result Compacta(const std::string& origem, const std::string& destino) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(destino, ec))) {
    fs::remove(origem, ec);
    return Result::Ok();
  }
  const UniqueFd entrada(::open(origem.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!entrada) return Result::Fail("Não foi possível ler " + origem, errno);
  AtomicFile saida;
  if (Result criado = saida.Create(destino, 0600); !criado) return criado;
  z_stream z{};
  // The value 15 + 16 asks zlib for a 32 KiB window with a gzip header and trailer instead of the
  // zlib wrapper.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return Result::Fail("Não foi possível compactar " + origem);
  std::vector<unsigned char> lido(1 << 16), escrito(1 << 16);
  Result resultado = Result::Ok();
  for (int fim = Z_NO_FLUSH; resultado && fim != Z_FINISH;) {
    const ssize_t n = ::read(entrada.Get(), lido.data(), lido.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      resultado = Result::Fail("Não foi possível ler " + origem, errno);
      break;
    }
    // End of input shows as a zero read: that pass calls deflate with Z_FINISH, and the outer loop
    // stops after it.
    fim = n == 0 ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = lido.data();
    z.avail_in = static_cast<uInt>(n);
    // The output buffer is drained until deflate leaves room in it, because a full buffer means
    // more output may be pending.
    do {
      z.next_out = escrito.data();
      z.avail_out = static_cast<uInt>(escrito.size());
      deflate(&z, fim);
      resultado = saida.Write(escrito.data(), escrito.size() - z.avail_out);
    } while (resultado && z.avail_out == 0);
  }
  deflateEnd(&z);
  // The archive is committed only when every read and write succeeded, and the original is removed
  // only after the commit. If that removal fails, the next run finds the .gz and removes the
  // original then.
  if (resultado) resultado = saida.Commit(OnExisting::Refuse);
  if (!resultado) return resultado;
  fs::remove(origem, ec);
  return Result::Ok();
}

}  // namespace

std::vector<std::string> RetemLogs(const std::string& pasta, const std::string& prefixo, TDateTime hoje,
                                   int diasMantidos) {
  std::vector<std::string> feitos;
  const TDateTime dia = DateOf(hoje);
  std::vector<std::pair<std::string, TDateTime>> compactar;
  std::error_code ec;
  for (fs::directory_iterator it(pasta, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code tipo;
    if (!it->is_regular_file(tipo) || it->is_symlink(tipo)) continue;
    const std::string nome = it->path().filename().string();
    const std::string caminho = it->path().string();
    std::optional<TDateTime> data = DiaDoNome(nome, prefixo, ".log");
    const bool compactado = !data && (data = DiaDoNome(nome, prefixo, ".log.gz"));
    if (!data) continue;
    // Days are counted between whole dates. With diasMantidos 30, a file 31 days old is removed,
    // one 2 days old is compressed, and yesterday's and today's stay as they are.
    if (dia - *data > diasMantidos) {
      std::error_code removendo;
      if (fs::remove(caminho, removendo))
        feitos.push_back("-Log removido = " + caminho + ";");
      else
        feitos.push_back("-Erro = Não foi possível remover " + caminho + " (" + removendo.message() + ");");
    } else if (!compactado && dia - *data > 1) {
      compactar.emplace_back(caminho, *data);
    }
  }
  // Compression runs only after the listing ends, so the new .gz files never enter the directory
  // iteration.
  for (const auto& [caminho, data] : compactar) {
    if (const Result r = Compacta(caminho, caminho + ".gz"); r)
      feitos.push_back("-Log compactado = " + caminho + ".gz;");
    else
      feitos.push_back("-Erro = " + r.Message() + ";");
  }
  return feitos;
}
