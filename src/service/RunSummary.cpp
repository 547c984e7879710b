/*
 * Formats a finished row's TResumoExecucao as one journal line or as a short status text. When the
 * target is a regular file, its size is added. Newlines are flattened so the result stays on one
 * line.
 */
#include "service/RunSummary.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string Tamanho(const std::string& alvo) {
  std::error_code ec;
  if (alvo.empty() || !fs::is_regular_file(alvo, ec)) return {};
  // 3145728 bytes gives 3.0 MiB, printed as " (3.0 MiB)". A failing size query leaves ec set and
  // yields empty text.
  const double mib = static_cast<double>(fs::file_size(alvo, ec)) / (1024.0 * 1024.0);
  if (ec) return {};
  char texto[32];
  std::snprintf(texto, sizeof texto, " (%.1f MiB)", mib);
  return texto;
}

std::string Estado(const TResumoExecucao& resumo) { return resumo.Ok ? "OK" : "FALHA"; }

}  // namespace

std::string ResumoLinha(const TResumoExecucao& resumo, double segundos) {
  char duracao[32];
  std::snprintf(duracao, sizeof duracao, ", %.1f s", segundos);
  std::string linha = "TirselSvcBackup: " + Estado(resumo) + " " + resumo.Comando + " agendamento " +
                      std::to_string(resumo.IdAgendamento) + ": " + (resumo.Alvo.empty() ? "-" : resumo.Alvo) +
                      Tamanho(resumo.Alvo) + duracao;
  if (!resumo.Erro.empty()) linha += ": " + resumo.Erro;
  // One line for the journal, whatever the texts hold.
  for (char& c : linha)
    if (c == '\n' || c == '\r') c = ' ';
  return linha;
}

std::string ResumoCurto(const TResumoExecucao& resumo) {
  std::string curto = Estado(resumo) + " " + resumo.Comando;
  // Only the last path component is shown, and only when there is a target.
  if (!resumo.Alvo.empty()) curto.append(" ").append(fs::path(resumo.Alvo).filename().string());
  return curto;
}
