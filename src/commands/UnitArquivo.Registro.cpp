#include "commands/UnitArquivo.Data.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands/ArquivosGerenciados.h"
#include "commands/RegistroMarcador.h"
#include "common/Clock.h"
#include "runtime/Folders.h"
#include "runtime/Log.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"

namespace fs = std::filesystem;

namespace {

// This program's daily logs of the last eight calendar days stay: today and seven before.
constexpr int kDiasAnterioresMantidos = 7;

// The names whose daily logs count as this program's own. The service and its task
// driver keep theirs in the same folder and either may run the clean-up row, so each
// cleans both.
std::vector<std::string> PrefixosProprios(const std::string& programa) {
  const std::vector<std::string> servico = {"TirselSvcBackup", "TirselTarefa"};
  if (std::find(servico.begin(), servico.end(), programa) != servico.end()) return servico;
  return {programa};
}

// The day of "<prefixo><yyyyMMdd>.log", when the name is exactly that with a real date.
std::optional<TDateTime> DiaDoLogProprio(const std::string& nome, const std::string& prefixo) {
  const std::string sufixo = ".log";
  if (nome.size() != prefixo.size() + 8 + sufixo.size() || !nome.starts_with(prefixo) || !nome.ends_with(sufixo))
    return std::nullopt;
  const std::string data = nome.substr(prefixo.size(), 8);
  if (!std::all_of(data.begin(), data.end(), [](unsigned char c) { return std::isdigit(c); })) return std::nullopt;
  const int ano = std::stoi(data.substr(0, 4)), mes = std::stoi(data.substr(4, 2)), dia = std::stoi(data.substr(6, 2));
  if (ano < 1 || mes < 1 || mes > 12 || dia < 1 || dia > DaysInMonth(ano, mes)) return std::nullopt;
  return EncodeDate(ano, mes, dia);
}

// The "*.log" files of the folder (regular files only), by name.
std::vector<fs::path> ArquivosLog(const std::string& pasta) {
  std::vector<fs::path> arquivos;
  std::error_code erro;
  for (fs::directory_iterator it(pasta, erro), fim; !erro && it != fim; it.increment(erro)) {
    std::error_code tipo;
    if (it->is_symlink(tipo) || !it->is_regular_file(tipo)) continue;
    if (it->path().filename().string().ends_with(".log")) arquivos.push_back(it->path());
  }
  std::sort(arquivos.begin(), arquivos.end());
  return arquivos;
}

}  // namespace

bool TDataArquivo::ComandoExecutaRegistroArquivo(const std::string& FArquivo, const std::string& FVersao,
                                                 TDateTime FDataHora) {
  LogScope log(Name(), "ComandoExecutaRegistroArquivo");
  TDateTime momento = FDataHora;
  if (FDataHora == 0) {
    log.Value("FDataHora", "0");
    momento = Now();
  } else {
    log.Value("FDataHora", FormatDateTime("dd/MM/yyyy hh:mm:ss", FDataHora));
  }
  // Recorded to the second, as the moment is shown.
  momento = MillisecondsToDateTime(DateTimeToMilliseconds(momento) / 1000 * 1000);
  // One row per managed file, so the installation sweep finds it by its exact name.
  const auto arquivo = ArquivoGerenciado(FArquivo);
  if (!arquivo) {
    log.Value("Arquivo não gerenciado", FArquivo);
    return false;
  }

  TConnection& dados = Sessao().ConDADOS;
  log.Executa("Registro de execução");
  RegistraMarcadorDoDia(dados, "EXECINSTALACAOARQUIVOS");
  log.Registra("Arquivo");
  UpdateSQL(dados,
            "UPDATE OR INSERT INTO SISTEMA_ARQUIVOS (ARQUIVO,VERSAO) VALUES (:ARQUIVO,:VERSAO) MATCHING (ARQUIVO); ",
            {TValue(arquivo->Nome), TValue(FVersao)});
  UpdateSQL(dados,
            "UPDATE OR INSERT INTO SISTEMA_ARQUIVOS (ARQUIVO,DATAHORA) VALUES (:ARQUIVO,:DATAHORA) MATCHING (ARQUIVO); ",
            {TValue(arquivo->Nome), TValue::FromDateTime(momento)});
  log.Result("Sim");
  return true;
}

// Only this program's own daily logs (the service's and its driver's) are deleted, and
// only those older than the days kept; another program's logs sharing the folder, and names that merely end in ".log",
// stay. A log dated after today (a clock set back) is not older, so it stays too.
bool TDataArquivo::ComandoExecutaLimpezaLog() {
  LogScope log(Name(), "ComandoExecutaLimpezaLog");
  const TDateTime agora = Now();
  const std::string pasta = fs::path(ArquivoLog(agora)).parent_path().string() + "/";
  const std::string prefixo = NomeExecutavel();
  const std::vector<std::string> proprios = PrefixosProprios(prefixo);
  log.Value("FPastaLog", pasta);
  const std::string final = pasta + prefixo + FormatYyyyMMdd(agora - kDiasAnterioresMantidos) + ".log";
  const TDateTime primeiroMantido = DateOf(agora) - kDiasAnterioresMantidos;
  for (const fs::path& arquivo : ArquivosLog(pasta)) {
    log.Value("FArquivoLog", arquivo.string());
    log.Value("FArquivoLogFinal", final);
    std::optional<TDateTime> dia;
    for (const std::string& proprio : proprios)
      if (!dia) dia = DiaDoLogProprio(arquivo.filename().string(), proprio);
    if (!dia || *dia >= primeiroMantido) continue;
    std::error_code erro;
    if (!fs::remove(arquivo, erro) && erro) {
      std::string mensagem = "Não foi possível excluir ";
      log.Error(mensagem.append(arquivo.string()).append(" (").append(erro.message()).append(")"));
    }
  }
  log.Result("Sim");
  return true;
}
