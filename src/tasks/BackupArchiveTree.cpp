/*
 * Finds, dates and deletes the archives of the backup's dated tree root/yyyy/MM/dd.
 * ArquivosDatados walks three levels of numbered real folders through Subpastas. ColetaDia groups
 * each day folder's files by their 14-digit name into one TArquivoDatado, keeping only names
 * MomentoDoNomeArquivo accepts. ApagaArquivoDatado deletes one set, and RemovePastasDatadasVazias
 * then prunes the day, month and year folders it may have emptied. Filesystem errors are taken
 * through error_code, so a folder that cannot be read simply yields fewer entries.
 */
#include "tasks/BackupArchiveTree.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// False when the text is too short. Example: "2026" has 4 digits from 0, while "20a6" and "202" do
// not.
bool Digitos(const std::string& texto, std::size_t inicio, std::size_t quantos) {
  if (texto.size() < inicio + quantos) return false;
  return std::all_of(texto.begin() + static_cast<std::ptrdiff_t>(inicio),
                     texto.begin() + static_cast<std::ptrdiff_t>(inicio + quantos),
                     [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Each caller checks with Digitos first, so stoi only ever sees digits.
int Numero(const std::string& texto, std::size_t inicio, std::size_t quantos) {
  return std::stoi(texto.substr(inicio, quantos));
}

// A folder of the tree: a real folder (a link could lead out of it) named by n digits
// within [minimo, maximo].
bool PastaNumerada(const fs::directory_entry& entrada, std::size_t n, int minimo, int maximo) {
  std::error_code ec;
  // A link to a folder also answers is_directory, so the second test is what leaves links out.
  if (!entrada.is_directory(ec) || entrada.is_symlink(ec)) return false;
  const std::string nome = entrada.path().filename().string();
  // The day range 1..31 ignores the month, so a folder such as 02/31 is walked; its files are
  // still rejected by MomentoDoNomeArquivo.
  if (nome.size() != n || !Digitos(nome, 0, n)) return false;
  const int valor = Numero(nome, 0, n);
  return valor >= minimo && valor <= maximo;
}

std::vector<fs::directory_entry> Subpastas(const fs::path& pasta, std::size_t n, int minimo, int maximo) {
  std::vector<fs::directory_entry> result;
  std::error_code ec;
  // An error opening or stepping the listing ends it with what was found so far, so a missing root
  // gives none.
  for (fs::directory_iterator it(pasta, ec), end; !ec && it != end; it.increment(ec))
    if (PastaNumerada(*it, n, minimo, maximo)) result.push_back(*it);
  return result;
}

void ColetaDia(const fs::path& pastaDia, std::vector<TArquivoDatado>& result) {
  std::map<std::string, TArquivoDatado> porNome;
  std::error_code ec;
  for (fs::directory_iterator it(pastaDia, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code tipo;
    if (!it->is_regular_file(tipo) || it->is_symlink(tipo)) continue;
    const std::string nome = it->path().filename().string();
    TDateTime momento = 0;
    if (!MomentoDoNomeArquivo(nome, momento)) continue;
    // The key is the 14-digit name, so "20260514221500.zip" and "20260514221500.z01" in the same
    // day folder merge into one archive.
    TArquivoDatado& arquivo = porNome[nome.substr(0, 14)];
    arquivo.Pasta = pastaDia.string() + "/";
    arquivo.Nome = nome.substr(0, 14);
    arquivo.Momento = momento;
    arquivo.Arquivos.push_back(it->path().string());
  }
  // The map yields archives in name order. Sorting the files puts ".z01" before ".z02" before
  // ".zip", since digits sort below letters.
  for (auto& [nome, arquivo] : porNome) {
    std::sort(arquivo.Arquivos.begin(), arquivo.Arquivos.end());
    result.push_back(std::move(arquivo));
  }
}

// Example: "/x/Backup/" normalises with an empty file name and becomes "/x/Backup", so both
// spellings of root compare equal.
fs::path SemBarraFinal(const std::string& pasta) {
  fs::path caminho = fs::path(pasta).lexically_normal();
  return caminho.has_filename() ? caminho : caminho.parent_path();
}

}  // namespace

bool MomentoDoNomeArquivo(const std::string& nomeArquivo, TDateTime& momento) {
  // "yyyyMMddhhmmss" then ".zip" or ".z" and two or more digits.
  if (nomeArquivo.size() < 18 || !Digitos(nomeArquivo, 0, 14) || nomeArquivo.compare(14, 2, ".z") != 0) return false;
  const std::string extensao = nomeArquivo.substr(16);
  // Example: "20260514221500.z03" gives extension "03" and passes; ".zap" or ".z0a" fail.
  if (extensao != "ip" && !(extensao.size() >= 2 && Digitos(extensao, 0, extensao.size()))) return false;
  const int ano = Numero(nomeArquivo, 0, 4), mes = Numero(nomeArquivo, 4, 2), dia = Numero(nomeArquivo, 6, 2);
  const int hora = Numero(nomeArquivo, 8, 2), minuto = Numero(nomeArquivo, 10, 2), segundo = Numero(nomeArquivo, 12, 2);
  // Checks the calendar, so "20260230..." is refused because February has no 30th.
  if (ano < 1900 || mes < 1 || mes > 12 || dia < 1 || dia > DaysInMonth(ano, mes) || hora > 23 || minuto > 59 ||
      segundo > 59)
    return false;
  momento = EncodeDateTime(ano, mes, dia, hora, minuto, segundo, 0);
  return true;
}

std::vector<TArquivoDatado> ArquivosDatados(const std::string& root) {
  std::vector<TArquivoDatado> result;
  for (const auto& ano : Subpastas(root, 4, 1900, 9999))
    for (const auto& mes : Subpastas(ano.path(), 2, 1, 12))
      for (const auto& dia : Subpastas(mes.path(), 2, 1, 31)) ColetaDia(dia.path(), result);
  // Archives of the same moment are ordered by folder, so the order does not depend on the
  // listing.
  std::sort(result.begin(), result.end(), [](const TArquivoDatado& a, const TArquivoDatado& b) {
    return a.Momento != b.Momento ? a.Momento < b.Momento : a.Pasta < b.Pasta;
  });
  return result;
}

bool ApagaArquivoDatado(const TArquivoDatado& arquivo, std::vector<std::string>& removidos, std::string& erro) {
  // The ".zip" goes last, so that a set cut short still shows its name to the next pass.
  std::vector<std::string> ordem = arquivo.Arquivos;
  // The stable partition moves the ".zip" behind the volumes, which keep their sorted order.
  std::stable_partition(ordem.begin(), ordem.end(), [](const std::string& nome) {
    return nome.size() < 4 || nome.substr(nome.size() - 4) != ".zip";
  });
  for (const std::string& nome : ordem) {
    std::error_code ec;
    // A file already gone makes remove return false without an error; it is treated as deleted and
    // still listed in removidos.
    if (!fs::remove(nome, ec) && ec) {
      erro = nome + ": " + ec.message();
      return false;
    }
    removidos.push_back(nome);
  }
  return true;
}

std::vector<std::string> RemovePastasDatadasVazias(const std::string& root, const std::string& pastaDia) {
  std::vector<std::string> removidas;
  std::error_code ec;
  const fs::path raiz = fs::weakly_canonical(SemBarraFinal(root), ec);
  fs::path pasta = SemBarraFinal(pastaDia);
  // Day, month, year: three levels at most, and never the root or anything outside it.
  for (int nivel = 0; nivel < 3; ++nivel) {
    const fs::path canonica = fs::weakly_canonical(pasta, ec);
    // Stops at root, at the filesystem's own root (its own parent), or when the path cannot be
    // resolved.
    if (ec || canonica == raiz || canonica.parent_path() == canonica) break;
    // symlink_status keeps a link from being taken for a folder; a folder that still holds
    // anything ends the climb.
    if (!fs::is_directory(fs::symlink_status(pasta, ec)) || !fs::is_empty(pasta, ec) || ec) break;
    if (!fs::remove(pasta, ec) || ec) break;
    removidas.push_back(pasta.string());
    // Climbs from day to month to year, removing each only once it is empty.
    pasta = pasta.parent_path();
  }
  return removidas;
}
