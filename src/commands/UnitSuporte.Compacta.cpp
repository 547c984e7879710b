// One archive per group of exported documents, made by the archiver the shop's
// programs run (WinRAR's command line).
#include <filesystem>

#include "archive/RarCommand.h"
#include "commands/UnitSuporte.Data.h"
#include "platform/ProcessRunner.h"
#include "runtime/LogLines.h"

namespace fs = std::filesystem;

namespace {

bool TemArquivo(const std::string& pasta) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(pasta, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) return true;
  return false;
}

std::string Argumentos(const std::string& comando, const std::string& pastaGrupo, const std::string& arquivo) {
  std::string texto = comando;
  texto.append("\"").append(arquivo).append("\"    \"").append(pastaGrupo).append("\"");
  return texto;
}

}  // namespace

TDataSuporte::TCompactacao TDataSuporte::CompactaGrupo(const LogScope& log, const std::string& FPastaGrupo,
                                                       const std::string& FArquivo) {
  // A group whose documents were all missing has nothing to send; the archiver would
  // only answer that it found no files.
  if (!TemArquivo(FPastaGrupo)) return TCompactacao::SemArquivo;
  ProcessRequest pedido;
  pedido.Program = ExecWinRAR();
  pedido.Arguments = SplitArguments(Argumentos("a -inul -r -ep -afzip ", FPastaGrupo, FArquivo));
  const ProcessResult resultado = RunProcess(pedido);
  // An archive left by a failed run may be incomplete: only a clean end counts.
  if (!resultado.Succeeded()) {
    std::string linha = "-Erro ao comprimir arquivos. ";
    linha.append(pedido.Program).append(" ").append(Argumentos("a -r -ep -afzip ", FPastaGrupo, FArquivo)).append(";");
    log.Line(linha);
    if (!resultado.Started)
      log.Error(resultado.Error);
    else if (resultado.Signal != 0)
      log.Value("WinRAR interrompido pelo sinal", resultado.Signal);
    else
      log.Value("WinRAR terminou com o código de saída", resultado.ExitCode);
    return TCompactacao::Falha;
  }
  std::error_code ec;
  if (!fs::is_regular_file(FArquivo + ".zip", ec)) return TCompactacao::SemArquivo;
  FArquivos.push_back({fs::path(FArquivo + ".zip").filename().string(), FArquivo + ".zip"});
  return TCompactacao::Arquivo;
}
