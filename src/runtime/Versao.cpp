#include "runtime/Versao.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#include "Version.h"
#include "common/UniqueFd.h"
#include "runtime/Folders.h"
#include "runtime/VersaoPE.h"

namespace {

// Its own section keeps the marker easy to find with objdump; "used" and "retain" keep it
// in the object and in the linked program even when nothing reads it.
[[gnu::used, gnu::retain, gnu::section(".tirsel_versao")]]
const char MarcaVersao[] = "\0TirselVersao=" TIRSEL_VERSION "\0";

constexpr std::size_t MaxVersionText = 48;

// Built at run time: a search key kept as one constant would itself be found in this
// library's code and could be taken for a marker.
std::string MarkerKey() {
  std::string key(1, '\0');
  key += "Tirsel";
  key += "Versao=";
  return key;
}

// Reads "a.b.c.d\0" at the start of text into the "%d.%d.%d.%d" form; empty when the
// text is not four numbers of at most nine digits.
std::string ParseVersion(std::string_view text) {
  int numbers[4] = {0, 0, 0, 0};
  std::size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    std::size_t digits = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) && digits < 10) {
      numbers[i] = numbers[i] * 10 + (text[pos++] - '0');
      ++digits;
    }
    if (digits == 0 || digits > 9 || pos >= text.size()) return {};
    const char expected = i < 3 ? '.' : '\0';
    if (text[pos++] != expected) return {};
  }
  char buffer[MaxVersionText];
  std::snprintf(buffer, sizeof buffer, "%d.%d.%d.%d", numbers[0], numbers[1], numbers[2], numbers[3]);
  return buffer;
}

}  // namespace

const char* VersaoCompilada() { return MarcaVersao + MarkerKey().size(); }

std::string VersaoArquivo(const std::string& arquivo) {
  const UniqueFd fd(::open(arquivo.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return {};
  const std::string key = MarkerKey();
  // Each read keeps the tail of the previous one, so a marker across two reads is found.
  const std::size_t overlap = key.size() + MaxVersionText;
  std::vector<char> buffer(1 << 20);
  std::size_t kept = 0;
  std::string version;
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buffer.data() + kept, buffer.size() - kept);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const std::string_view data(buffer.data(), kept + static_cast<std::size_t>(n));
    for (std::size_t at = data.find(key); at != std::string_view::npos; at = data.find(key, at + 1)) {
      version = ParseVersion(data.substr(at + key.size()));
      if (!version.empty()) break;
    }
    if (!version.empty()) break;
    kept = std::min(overlap, data.size());
    std::copy(data.end() - static_cast<std::ptrdiff_t>(kept), data.end(), buffer.begin());
  }
  // The product family's Windows programs carry their version in a version resource.
  if (version.empty()) version = VersaoPE(arquivo);
  return version;
}

std::string VersaoExe(const std::string& arquivo, bool somenteDigitos) {
  std::error_code ec;
  if (!std::filesystem::exists(arquivo, ec)) return {};
  std::string version = VersaoArquivo(arquivo);
  if (somenteDigitos)
    version.erase(std::remove_if(version.begin(), version.end(),
                                 [](unsigned char c) { return !std::isdigit(c); }),
                  version.end());
  return version;
}

std::string VersaoEmExecucao() { return VersaoExe(ExecutavelPath(), true); }
