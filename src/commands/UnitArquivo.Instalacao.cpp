#include "commands/UnitArquivo.Data.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "archive/ZipExtract.h"
#include "commands/ArquivosGerenciados.h"
#include "commands/AtualizacaoLimites.h"
#include "commands/InstalacaoTroca.h"
#include "common/ComparaVersoes.h"
#include "common/TextHelpers.h"
#include "common/Utf8Text.h"
#include "platform/DetachedProcess.h"
#include "platform/ProcessList.h"
#include "runtime/Folders.h"
#include "runtime/LogLines.h"
#include "runtime/Versao.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Equipamento.Data.h"

namespace fs = std::filesystem;

namespace {

constexpr int TentativasFechamento = 4;

void Pausa() { std::this_thread::sleep_for(std::chrono::seconds(1)); }

bool Existe(const std::string& caminho) {
  std::error_code ec;
  return fs::exists(caminho, ec);
}

void Remove(const std::string& caminho) {
  std::error_code ec;
  fs::remove(caminho, ec);
}

bool Renomeia(const std::string& de, const std::string& para) {
  std::error_code ec;
  fs::rename(de, para, ec);
  return !ec;
}

bool TerminaCom(const std::string& nome, const std::string& extensao) {
  const std::string maiusculo = UpperCase(nome);
  return maiusculo.size() > extensao.size() &&
         maiusculo.compare(maiusculo.size() - extensao.size(), extensao.size(), extensao) == 0;
}

// "qrUpdate" of "qrUpdate.exe".
std::string NomeBase(const TArquivoGerenciado& arquivo) { return fs::path(arquivo.Nome).stem().string(); }

// The managed file the running executable is, if it is one.
bool EmExecucao(const TArquivoGerenciado& arquivo) {
  const std::optional<TArquivoGerenciado> proprio = ArquivoGerenciado(fs::path(ExecutavelPath()).filename().string());
  return proprio && proprio->Nome == arquivo.Nome;
}

// The names in their order with the running program moved last, so that it is replaced
// only after everything else.
std::vector<TArquivoGerenciado> ProgramaPorUltimo(const std::vector<TArquivoGerenciado>& arquivos) {
  std::vector<TArquivoGerenciado> ordem;
  for (const TArquivoGerenciado& arquivo : arquivos)
    if (!EmExecucao(arquivo)) ordem.push_back(arquivo);
  for (const TArquivoGerenciado& arquivo : arquivos)
    if (EmExecucao(arquivo)) ordem.push_back(arquivo);
  return ordem;
}

// Extracts the whole archive into pasta under the update's limits; false after the line
// saying why not.
bool ExtraiPacote(const LogScope& log, const std::string& zip, const std::string& pasta, const ZipRegras& regras) {
  std::string motivo = "arquivo não encontrado";
  if (Existe(zip)) {
    try {
      std::vector<std::string> lista, ignoradas;
      ExtraiZip(zip, pasta, false, lista, regras, ignoradas);
      return true;
    } catch (const std::exception& erro) {
      motivo = erro.what();
    }
  }
  log.Line("-Não foi possível extrair o arquivo baixado: " + motivo + ";");
  return false;
}

// Unpacks <work>/<base>.zip and leaves the newer of the unpacked and the previously
// unpacked executable in the work folder. arquivo becomes the executable's name when it
// is newer than the installed one. False after the line of a failed step.
bool ExtraiArquivoZip(const LogScope& log, const TArquivoGerenciado& gerenciado, const ZipRegras& regras,
                      std::string& arquivo) {
  const std::string pasta = PastaExecTempDownload();
  const std::string zip = pasta + arquivo;
  log.Value("Arquivo de extração", zip);

  const std::string exe = CaminhoGerenciado(pasta, gerenciado.Nome);
  const std::string old = pasta + NomeBase(gerenciado) + "old" + fs::path(exe).extension().string();
  const bool haviaAnterior = Existe(exe);
  if (haviaAnterior) {
    log.Line("-Renomeia arquivo anterior \"exe\" para \"old.exe\";");
    if (!Renomeia(exe, old)) {
      log.Line("-Não foi possível renomear o arquivo de execução baixado anteriormente;");
      return false;
    }
  }
  log.Line("-Extrai conteudo do arquivo \"zip\";");
  if (!ExtraiPacote(log, zip, pasta, regras)) {
    // A bad archive must not cost the executable unpacked before.
    if (haviaAnterior) Renomeia(old, exe);
    return false;
  }

  log.Verifica("Versao do arquivo extraido com versao do arquivo anterior");
  std::string extraido = CaminhoGerenciado(pasta, gerenciado.Nome);
  if (ComparaVersoes(VersaoExe(extraido, false), VersaoExe(old, false)) < 0) {
    log.Line("-Deleta arquivo \"exe\" extraído;");
    Remove(extraido);
    log.Line("-Renomeia arquivo anterior \"old.exe\" para \"exe\";");
    Renomeia(old, exe);
    extraido = exe;
  } else {
    log.Line("-Deleta arquivo \"old.exe\";");
    Remove(old);
  }

  const std::string instalado = CaminhoGerenciado(PastaExec(), gerenciado.Nome);
  log.Value("Versão arquivo extraído", VersaoExe(extraido, true));
  log.Value("Versão arquivo execucao", VersaoExe(instalado, true));
  if (ComparaVersoes(VersaoExe(instalado, false), VersaoExe(extraido, false)) < 0) {
    log.Line("-Versão do arquivo \"exe\" extraído é superior à instalada atualmente. Seguir com instalação;");
    arquivo = gerenciado.Nome;
  } else {
    log.Line("-Versão do arquivo \"exe\" extraído é inferior à instalada atualmente;");
    log.Line("-Deleta arquivo \"exe\" extraído;");
    Remove(extraido);
  }
  return true;
}

// The running program cannot replace itself: the installer does it once we have ended.
bool ExecutaInstalador(const LogScope& log, bool& FFinalizar) {
  log.Executa("qrInstall");
  if (ExecutavelEstaAberto("qrInstall.exe")) {
    log.Line("-qrInstall já em execução;");
    return false;
  }
  const std::string instalador = CaminhoGerenciado(PastaExec(), "qrInstall.exe");
  std::string erro = instalador + " não encontrado";
  std::error_code ec;
  if (!fs::is_regular_file(instalador, ec) || !StartDetached(instalador, {"-2"}, erro)) {
    log.Line(std::string("-Não foi possível iniciar o qrInstall: ").append(erro).append(";"));
    return false;
  }
  Pausa();
  FFinalizar = true;
  return true;
}

// Whether what runs the file is still up: a service by its unit in systemd (a copy run
// by hand elsewhere is no concern of the swap, Linux keeps a running file's contents), a
// desktop program by any process run from a file of that name.
bool EmUso(const TArquivoGerenciado& gerenciado) {
  return gerenciado.Servico.empty() ? ExecutavelEstaAberto(gerenciado.Nome) : ServiceIsActive(gerenciado.Servico);
}

// Up to four polite requests, one second apart, to whatever runs the file. True when a
// service was asked to stop, so that it is started again after the swap.
bool FechaExecutavel(const LogScope& log, const TArquivoGerenciado& gerenciado) {
  log.Verifica("Fechamento do arquivo à ser substituído");
  bool servicoParado = false;
  for (int tentativa = 2; tentativa <= TentativasFechamento + 1 && EmUso(gerenciado); ++tentativa) {
    log.Value("Executável à ser substituído está aberto. Tentativa(s) de fechamento", tentativa);
    if (gerenciado.Servico.empty()) {
      EncerraExecutavel(gerenciado.Nome);
    } else {
      ServiceStop("", gerenciado.Servico);
      servicoParado = true;
    }
    Pausa();
  }
  return servicoParado;
}

// A service stopped for the swap runs again whatever the swap's outcome: left stopped,
// the backup service's own update would end the backups without a word. Started at
// Inicia, or when the scope is left by an error raised on the way.
class ServicoParaReinicio {
 public:
  ServicoParaReinicio(const LogScope& log, std::string servico) : FLog(log), FServico(std::move(servico)) {}
  ~ServicoParaReinicio() {
    try {
      Inicia();
    } catch (...) {  // already leaving on an error: that one is the one to report
    }
  }
  ServicoParaReinicio(const ServicoParaReinicio&) = delete;
  ServicoParaReinicio& operator=(const ServicoParaReinicio&) = delete;

  void Inicia() {
    if (FServico.empty()) return;
    const std::string servico = std::exchange(FServico, {});
    FLog.Executa("Início do serviço " + servico);
    if (ServiceStart("", servico)) FLog.Line("-Serviço " + servico + " iniciado;");
  }

 private:
  const LogScope& FLog;
  std::string FServico;
};

// The fetched executable must be there and newer than the installed one (if any) before anything
// that runs is closed. False after "-Não foi possível instalar: <arquivo> não encontrado;"
// when it is missing; true with novo false, after its line, when it is not newer.
bool ConfereArquivoBaixado(const LogScope& log, const std::string& instalado, const std::string& baixado, bool& novo) {
  std::error_code ec;
  if (!fs::is_regular_file(baixado, ec)) {
    log.Line("-Não foi possível instalar: " + baixado + " não encontrado;");
    log.Line("-Arquivo não instalado;");
    return false;
  }
  // Nothing installed yet: any file is the newer one.
  novo = !fs::exists(instalado, ec) || ComparaVersoes(VersaoExe(instalado, false), VersaoExe(baixado, false)) < 0;
  if (!novo) {
    log.Value("Versão arquivo baixado", VersaoExe(baixado, true));
    log.Value("Versão arquivo execucao", VersaoExe(instalado, true));
    log.Line("-Versão do arquivo \"exe\" baixado não é superior à instalada atualmente;");
  }
  return true;
}

}  // namespace

bool TDataArquivo::ComandoExecutaInstalacaoArquivo(const std::string& FArquivo, const std::string& FVersao,
                                                   bool& FFinalizar) {
  const LogScope log(Name(), "ComandoExecutaInstalacaoArquivo");
  log.Value("FArquivo", FArquivo);
  log.Value("FVersao", FVersao);
  log.Value("FFinalizar", FFinalizar);
  log.Verifica("Dados arquivo");
  const std::string nome = fs::path(FArquivo).filename().string();
  log.Value("Arquivo", nome);
  const std::optional<TArquivoGerenciado> gerenciado = ArquivoGerenciado(nome);
  if (!gerenciado) {
    log.Line("-Arquivo não gerenciado;");
    return false;
  }

  log.Verifica("Extração de arquivo ZIP");
  std::string arquivo = gerenciado->Nome;
  if (TerminaCom(nome, ".ZIP")) {
    arquivo = NomeBase(*gerenciado) + ".zip";
    if (!ExtraiArquivoZip(log, *gerenciado, AtualizacaoRegrasExtracao(Sessao()), arquivo)) return false;
  }

  log.Verifica("Instalação do arquivo EXE");
  if (!TerminaCom(arquivo, ".EXE")) {
    log.Result("Sim");
    return true;
  }

  log.Value("Diretório de execução", PastaExec());
  const std::string pasta = PastaExecTempDownload();
  const std::string instalado = CaminhoGerenciado(PastaExec(), gerenciado->Nome);
  const std::string baixado = CaminhoGerenciado(pasta, gerenciado->Nome);
  // Checked before anything is closed: a missing or older file must not stop a program
  // or a service for nothing.
  bool novo = false;
  if (!ConfereArquivoBaixado(log, instalado, baixado, novo)) return false;
  if (!novo) {
    log.Result("Sim");
    return true;
  }
  if (EmExecucao(*gerenciado)) return ExecutaInstalador(log, FFinalizar);

  ServicoParaReinicio reinicio(log, FechaExecutavel(log, *gerenciado) ? gerenciado->Servico : std::string());
  log.Executa("Substituição do arquivo");
  if (EmUso(*gerenciado)) {
    log.Line("-Não foi possível fechar o executável à ser substituído;");
    reinicio.Inicia();
    return false;
  }
  log.Value("Executável em execução", std::string("'").append(instalado).append("'"));
  log.Value("Executável baixado", std::string("'").append(baixado).append("'"));
  std::string destino, motivo;
  const bool trocado =
      TrocaExecutavel(instalado, baixado, pasta + NomeBase(*gerenciado) + ".old", destino, motivo);
  if (!trocado) {
    log.Line(std::string("-").append(motivo).append(";"));
    log.Line("-Arquivo não instalado;");
  }
  reinicio.Inicia();
  if (!trocado) return false;
  Remove(pasta + NomeBase(*gerenciado) + ".zip");
  // The installed version is recorded: the other computers' checks and sweeps compare
  // their files with it.
  ComandoExecutaRegistroArquivo(gerenciado->Nome, VersaoExe(destino, true), 0);
  log.Result("Sim");
  return true;
}

bool TDataArquivo::ComandoVerificaInstalacaoArquivos() {
  const LogScope log(Name(), "ComandoVerificaInstalacaoArquivos");
  const std::string pasta = PastaExecTempDownload();
  bool finalizar = false;
  auto instala = [&](const std::vector<TArquivoGerenciado>& lista, const std::string& extensao) {
    for (const TArquivoGerenciado& arquivo : ProgramaPorUltimo(lista)) {
      ComandoExecutaInstalacaoArquivo(NomeBase(arquivo) + extensao, "", finalizar);
      Pausa();
    }
  };

  log.Verifica("Extração arquivo(s) .zip");
  std::vector<TArquivoGerenciado> extracoes;
  for (const TArquivoGerenciado& arquivo : ArquivosGerenciados()) {
    log.Value("Arquivo", arquivo.Nome);
    if (Existe(pasta + NomeBase(arquivo) + ".zip")) {
      extracoes.push_back(arquivo);
      log.Line(std::string("-").append(arquivo.Nome).append(" adicionado à lista de extrações;"));
    }
  }
  if (!extracoes.empty()) {
    log.Line("-Executa extrações necessárias;");
    instala(extracoes, ".zip");
  }

  log.Verifica("Instalação arquivo(s) .exe");
  const bool central = Sessao().Equipamento().EquiptoPC.Servidor;
  std::vector<TArquivoGerenciado> instalacoes;
  for (const TArquivoGerenciado& arquivo : ArquivosGerenciados()) {
    log.Value("Arquivo", arquivo.Nome);
    const std::string instalado = CaminhoGerenciado(PastaExec(), arquivo.Nome);
    const std::string baixado = CaminhoGerenciado(pasta, arquivo.Nome);
    const auto registro = SelectSQL(Sessao().ConDADOS, "SELECT VERSAO FROM SISTEMA_ARQUIVOS WHERE ARQUIVO = :ARQUIVO;",
                                    {TValue(arquivo.Nome)});
    const std::string versaoRegistro =
        registro->IsEmpty() ? std::string() : SomenteDigitos(registro->FieldByName("VERSAO").AsString());
    log.Value("Versão execução", VersaoExe(instalado, true));
    log.Value("Versão download", VersaoExe(baixado, true));
    log.Value("Versão registro", versaoRegistro);
    const bool maisNova = ComparaVersoes(VersaoExe(baixado, false), VersaoExe(instalado, false)) > 0;
    if (maisNova && (central || ComparaVersoes(versaoRegistro, VersaoExe(baixado, true)) == 0)) {
      log.Line("-Adicionado à lista de instalações necessárias;");
      instalacoes.push_back(arquivo);
    }
  }
  if (!instalacoes.empty()) {
    log.Line("-Executa instalações necessárias;");
    instala(instalacoes, ".exe");
  }
  log.Result("Sim");
  return true;
}
