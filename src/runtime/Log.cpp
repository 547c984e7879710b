#include "runtime/Log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <vector>

#include "common/Clock.h"
#include "common/CompletaString.h"
#include "common/NomeArquivoSeguro.h"
#include "runtime/Folders.h"

namespace {

constexpr int LarguraLinha = 75;

// One call is one line: a CR, LF or escape from a row value (a file name, a path) must
// neither forge further lines nor reach the terminal. "?" stands for each control
// character: one column for one character, and nothing a terminal or a reader of the
// log could take for anything but a stand-in.
std::string TextoDaLinha(const std::string& original) {
  const std::string linha = SubstituiControles(original, '?');
  if (linha == "--") return std::string(LarguraLinha, '-');
  if (!linha.empty() && linha.back() == ':') {
    const auto linhas = CompletaString(linha, '-', LarguraLinha, true, true);
    if (!linhas.empty()) return linhas.front();
  }
  return linha;
}

bool EscreveTudo(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Threads of this process queue here; another process holding the file makes us wait
// on the lock rather than drop the line.
std::mutex& LogMutex() {
  static std::mutex mutex;
  return mutex;
}

std::atomic<bool> Espelho{false};

// Writes the text, already free of control characters but for the line breaks meant to
// be there, as one entry of the day's log.
void EscreveEntrada(const std::string& corpo) {
  try {
    const TDateTime momento = Now();
    const std::string texto = FormatDataHora(momento) + ": " + corpo + "\r\n";
    const std::string arquivo = ArquivoLog(momento);

    std::lock_guard lock(LogMutex());
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(arquivo).parent_path(), ec);
    const int fd = ::open(arquivo.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    EscreveTudo(fd, texto);
    ::close(fd);
    if (Espelho) std::fwrite(texto.data(), 1, texto.size() - 2, stdout), std::fputc('\n', stdout), std::fflush(stdout);
  } catch (...) {
    // The log must never take its caller down with it.
  }
}

}  // namespace

std::string ArquivoLog(TDateTime momento) {
  return PastaExec() + "Log/" + NomeExecutavel() + FormatYyyyMMdd(momento) + ".log";
}

void EspelhaLogNoTerminal(bool ativo) { Espelho = ativo; }

void AdicionaLog(const std::string& linha) { EscreveEntrada(TextoDaLinha(linha)); }

void AdicionaLogEmLinhas(const std::vector<std::string>& linhas) {
  std::string corpo;
  for (std::size_t i = 0; i < linhas.size(); ++i) corpo += (i ? "\r\n" : "") + SubstituiControles(linhas[i], '?');
  EscreveEntrada(corpo);
}
