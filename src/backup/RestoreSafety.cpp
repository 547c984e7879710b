/*
 * Gathers the checks run around a restore. TravaBanco takes an exclusive flock on a database file,
 * and EntradasZip with BancoSobrescrito finds archive entries that would replace an existing
 * ".fdb". PastasDaLista and DentroDasPastas confine paths to allowed folders by real path, and
 * VerificaBancoAbre proves that the restored file opens and answers a query.
 */
#include "backup/RestoreSafety.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "common/TextHelpers.h"
#include "common/Paths.h"
#include "session/db/TConnection.h"

namespace fs = std::filesystem;

TravaBanco::TravaBanco(const std::string& arquivo) {
  // O_NOFOLLOW: the file itself, never what a link points at.
  FFd.Reset(::open(arquivo.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!FFd) {
    FErro = std::strerror(errno);
    return;
  }
  // flock locks belong to the open file description, so an attachment of this very
  // process conflicts with this lock just as one of another process does.
  if (::flock(FFd.Get(), LOCK_EX | LOCK_NB) != 0) {
    // Only EWOULDBLOCK is reported as the database being in use; other failures give the system's
    // text.
    FErro = errno == EWOULDBLOCK ? std::string("banco de dados em uso") : std::string(std::strerror(errno));
    return;
  }
  FLocked = true;
}

bool ArquivoBanco(const std::string& arquivo) {
  std::string extensao = fs::path(arquivo).extension().string();
  std::transform(extensao.begin(), extensao.end(), extensao.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // "DADOS.FDB" is a database, but "dados.fdb.bak" is not, as only the last extension counts.
  return extensao == ".fdb";
}

std::vector<std::string> EntradasZip(const std::string& arquivo) {
  int erro = 0;
  zip_t* zip = zip_open(arquivo.c_str(), ZIP_RDONLY, &erro);
  if (!zip) throw std::runtime_error("Não foi possível abrir o arquivo zip: " + arquivo);
  std::vector<std::string> nomes;
  const zip_int64_t total = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < total; ++i) {
    const char* nome = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    // A nameless entry becomes "" so the list keeps one item per archive index.
    nomes.emplace_back(nome ? nome : "");
  }
  // The archive was opened read-only, so it is discarded without writing anything back.
  zip_discard(zip);
  return nomes;
}

std::string BancoSobrescrito(const std::vector<std::string>& entradas, const std::string& pasta) {
  for (const std::string& entrada : entradas) {
    std::error_code ec;
    // symlink_status makes a link at that name count as present even when it points nowhere; an
    // entry with folders, such as "sub/a.fdb", is checked at that depth.
    if (ArquivoBanco(entrada) && fs::exists(fs::symlink_status(WithDelim(pasta) + entrada, ec))) return entrada;
  }
  return {};
}

std::vector<std::string> PastasDaLista(const std::string& lista) {
  std::vector<std::string> pastas;
  std::size_t inicio = 0;
  // "<=" also handles the piece after the last ';': " /a ; ;/b" gives {"/a", "/b"}, and "" gives
  // none.
  while (inicio <= lista.size()) {
    std::size_t fim = lista.find(';', inicio);
    if (fim == std::string::npos) fim = lista.size();
    const std::string pasta = Trim(lista.substr(inicio, fim - inicio), " \t");
    if (!pasta.empty()) pastas.push_back(pasta);
    inicio = fim + 1;
  }
  return pastas;
}

namespace {

// The real path without a trailing "/" (but "/" itself): what is there is resolved
// through its links, the part not there yet is normalised.
std::string CaminhoReal(const fs::path& caminho) {
  std::error_code ec;
  // weakly_canonical resolves the links of the part that exists; on any error the empty result
  // makes DentroDasPastas refuse.
  fs::path real = fs::weakly_canonical(fs::absolute(caminho, ec), ec);
  if (ec) return {};
  std::string texto = real.lexically_normal().string();
  while (texto.size() > 1 && texto.back() == '/') texto.pop_back();
  return texto;
}

}  // namespace

bool DentroDasPastas(const std::string& caminho, const std::vector<std::string>& pastas) {
  const std::string real = CaminhoReal(caminho);
  if (real.empty()) return false;
  for (const std::string& pasta : pastas) {
    if (!fs::path(pasta).is_absolute()) continue;
    const std::string raiz = CaminhoReal(pasta);
    if (raiz.empty()) continue;
    // Comparing against raiz + "/" keeps "/data2" out of "/data"; a root of "/" holds every path.
    if (real == raiz || raiz == "/" || real.rfind(raiz + "/", 0) == 0) return true;
  }
  return false;
}

std::string VerificaBancoAbre(const std::string& arquivo, const std::string& usuario, const std::string& senha) {
  try {
    TConnection conexao("ConRestaurado");
    conexao.Params().Add("Database=" + arquivo);
    conexao.Params().Add("User_Name=" + usuario);
    conexao.Params().Add("Password=" + senha);
    conexao.Params().Add("Protocol=Local");
    const TResult resultado = conexao.Execute("SELECT COUNT(*) FROM RDB$RELATIONS");
    conexao.Close();
    // COUNT(*) yields exactly one row when the query ran.
    if (resultado.Rows.size() != 1) return "o banco restaurado não respondeu à consulta";
    return {};
  } catch (const std::exception& e) {
    // Any failure while opening or reading becomes the returned reason instead of propagating.
    return e.what();
  }
}
