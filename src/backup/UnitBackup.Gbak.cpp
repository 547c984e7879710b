#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <vector>

#include "DatabaseDefaults.h"
#include "backup/DumpFolder.h"
#include "backup/GbakRoute.h"
#include "backup/GbakTool.h"
#include "backup/UnitBackup.Data.h"
#include "common/AtomicFile.h"
#include "common/FileHelpers.h"
#include "common/Paths.h"
#include "common/UniqueFd.h"
#include "platform/ProcessRunner.h"
#include "platform/SystemdNotify.h"
#include "runtime/LogLines.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Equipamento.Data.h"
#include "session/UnitSession.Parametro.Data.h"

namespace fs = std::filesystem;

namespace {

const char* const GbakPadrao = "/usr/bin/gbak";

// gbak runs in its own folder, so a relative local path must not reach it as such. A
// relative path with a colon is the host form and belongs to the server.
std::string CaminhoGbak(const std::string& caminho) {
  if (caminho.empty() || caminho.front() == '/' || caminho.find(':') != std::string::npos) return caminho;
  return fs::absolute(caminho).lexically_normal().string();
}

// Anything at the path, a dangling link included.
bool Ocupado(const std::string& caminho) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(caminho, ec));
}

std::string Remove(const std::string& caminho) {
  std::error_code ec;
  fs::remove(caminho, ec);
  return ec ? "Não foi possível remover " + caminho + " (" + ec.message() + ")" : std::string();
}

// Lines become one: line breaks and tabs turn into single blanks, empty lines vanish.
// ultimas > 0 keeps only that many of the last lines.
std::string UmaLinha(const std::string& texto, std::size_t ultimas = 0) {
  std::vector<std::string> linhas(1);
  for (const char c : texto) {
    if (c == '\n') {
      linhas.emplace_back();
    } else if (c == '\t' || c == '\r' || c == ' ') {
      if (!linhas.back().empty() && linhas.back().back() != ' ') linhas.back() += ' ';
    } else {
      linhas.back() += c;
    }
  }
  std::string linha;
  std::size_t tomadas = 0;
  for (auto it = linhas.rbegin(); it != linhas.rend() && (ultimas == 0 || tomadas < ultimas); ++it) {
    while (!it->empty() && it->back() == ' ') it->pop_back();
    if (it->empty()) continue;
    linha = *it + (linha.empty() ? "" : " ") + linha;
    ++tomadas;
  }
  return linha;
}

// gbak says why it failed on stderr, or on stdout for some faults (a full disk ends with
// its prompt for another volume and "ERROR: Backup incomplete" there): stderr first, then
// the last lines of stdout. The password travels in gbak's environment; should gbak ever
// repeat it, it never reaches the log.
std::string MotivoGbak(const ProcessRequest& pedido, const ProcessResult& resultado) {
  std::string motivo = UmaLinha(resultado.StdErrTail);
  if (const std::string saida = UmaLinha(resultado.StdOutTail, 4); !saida.empty())
    motivo += (motivo.empty() ? "" : " ") + saida;
  for (const auto& [nome, valor] : pedido.Environment) {
    if (nome != "ISC_PASSWORD" || valor.empty()) continue;
    for (std::size_t at; (at = motivo.find(valor)) != std::string::npos;) motivo.replace(at, valor.size(), "***");
  }
  return motivo;
}

// True when gbak ran and ended with status 0; otherwise the reason is logged. The
// output file alone cannot tell: gbak leaves a partial file when it fails midway.
bool ExecutaGbak(const LogScope& log, const ProcessRequest& pedido) {
  const ProcessResult resultado = RunProcess(pedido);
  if (!resultado.Started) {
    log.Error(resultado.Error);
    return false;
  }
  if (resultado.Succeeded()) return true;
  if (resultado.Signal != 0)
    log.Value("GBak interrompido pelo sinal", resultado.Signal);
  else
    log.Value("GBak terminou com o código de saída", resultado.ExitCode);
  const std::string mensagem = MotivoGbak(pedido, resultado);
  if (!mensagem.empty()) log.Error(mensagem);
  return false;
}

}  // namespace

namespace {

// Puts the file the server wrote in place of parcial's temporary: renamed when both lie on
// one file system and the file may be made ours (its mode is set at the commit), else
// copied. The server's file is gone afterwards.
Result TrazDoServidor(const std::string& doServidor, AtomicFile& parcial) {
  struct stat st {};
  if (::lstat(doServidor.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return Result::Fail("Arquivo FBK do servidor não encontrado: " + doServidor);
  const bool nosso = st.st_uid == ::geteuid() || ::geteuid() == 0;
  if (nosso && ::rename(doServidor.c_str(), parcial.Path().c_str()) == 0) return Result::Ok();
  if (nosso && errno != EXDEV) return Result::Fail("Não foi possível mover " + doServidor, errno);
  const UniqueFd origem(::open(doServidor.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!origem) return Result::Fail("Não foi possível ler " + doServidor, errno);
  if (Result copiado = parcial.CopyFrom(origem.Get(), doServidor); !copiado) return copiado;
  std::error_code ec;
  fs::remove(doServidor, ec);
  return Result::Ok();
}

// A dump the server was writing for a run that crashed, left beside the database: it
// belongs to the database's owner, the server's user.
void LimpaRestosDoServidor(const LogScope& log, const std::string& pasta, const std::string& banco) {
  struct stat st {};
  if (::stat(banco.c_str(), &st) != 0) return;
  for (const std::string& resto : RemoveStaleTemporaries(pasta, st.st_uid))
    log.Value("Removido resto de execução interrompida", resto);
}

}  // namespace

namespace {

// gbak's output under its temporary name (an AtomicFile beside the target): checked
// (present, at least 2 bytes), then synced, put at its real name and the folder synced;
// removed on every failure. tipo is "FBK" or "FDB" as the log lines name the file.
bool PublicaSaida(const LogScope& log, AtomicFile& parcial, const std::string& mostrado, const std::string& tipo,
                  OnExisting existente) {
  log.Verifica("Arquivo " + tipo + " gerado");
  if (!Ocupado(parcial.Path())) {
    log.Line("-Arquivo " + tipo + " = " + mostrado + " não existente;");
    return false;
  }
  const std::int64_t tamanho = TamanhoArquivo(parcial.Path());
  log.Value("Tamanho arquivo " + tipo, tamanho);
  if (tamanho < 2) {
    log.Line("-Tamanho do arquivo " + tipo + " inválido;");
    return false;
  }
  if (const Result publicado = parcial.Commit(existente); !publicado) {
    log.Error(publicado.Message());
    return false;
  }
  return true;
}

}  // namespace

bool TDataBackup::GbakBackup(const std::string& FArquivoFDB, const std::string& FArquivoFBK) {
  LogScope log(Name(), "GbakBackup");
  try {
    log.Value("FArquivoFDB", FArquivoFDB);
    log.Value("FArquivoFBK", FArquivoFBK);
    const std::string destino = fs::absolute(FArquivoFBK).lexically_normal().string();
    // A dump left by an earlier run must never pass for this run's, so it goes first.
    if (Ocupado(destino)) {
      log.Line("-Arquivo FBK = " + FArquivoFBK + " jà existente, o sistema irá substituir;");
      if (const std::string erro = Remove(destino); !erro.empty()) {
        log.Error(erro);
        return false;
      }
    }

    const std::string gbak = LocalGbak(log);
    if (gbak.empty()) return false;

    log.Executa("GBak");
    // Created empty and private, so the dump is never readable by others, not even while
    // gbak writes it (gbak keeps the mode of a file it overwrites).
    AtomicFile parcial;
    if (const Result criado = parcial.Create(destino, 0600); !criado) {
      log.Error(criado.Message());
      return false;
    }
    // The embedded engine holds a database file for this process alone, so gbak could
    // not read a database the session has open.
    FechaConexoesLivres();
    const TConnectionParams* conexao = ConexaoDoBanco(FArquivoFDB);
    const TRotaGbak rota = EscolheRotaGbak(conexao, ComputadorServidor());
    if (rota == TRotaGbak::Arquivo) {
      if (!ExecutaGbakComProgresso(log, {gbak, {"-B", CaminhoGbak(FArquivoFDB), parcial.Path()}, LoginGbak(FArquivoFDB)},
                                   parcial.Path()))
        return false;
    } else if (!DumpPeloServidor(log, gbak, rota, *conexao, FArquivoFDB, parcial)) {
      return false;
    }

    if (!PublicaSaida(log, parcial, FArquivoFBK, "FBK", OnExisting::Replace)) return false;
    log.Result("Sim");
    return true;
  } catch (const std::exception& e) {
    log.Error(e.what());
    return false;
  }
}

bool TDataBackup::GbakRestore(const std::string& FArquivoFBK, const std::string& FArquivoFDB) {
  LogScope log(Name(), "GbakRestore");
  try {
    log.Value("FArquivoFBK", FArquivoFBK);
    log.Value("FArquivoFDB", FArquivoFDB);
    log.Line("Verifica: Arquivo FDB;");
    const std::string destino = fs::absolute(FArquivoFDB).lexically_normal().string();
    if (Ocupado(destino)) {
      log.Line("-Arquivo FDB = " + FArquivoFDB + " jà existente;");
      return false;
    }

    log.Line("Verifica: Gbak.exe;");
    const std::string gbak = LocalGbak(log);
    if (gbak.empty()) return false;

    log.Executa("GbakRestore");
    // gbak builds the database under a temporary name: a restore that fails midway must
    // not leave a broken database where the product would open it. gbak refuses to
    // restore onto an existing file, so the name is left free for it to create the file
    // (with the mode it gives databases).
    AtomicFile parcial;
    Result reservado = parcial.Create(destino, 0600);
    if (reservado) reservado = parcial.Vacate();
    if (!reservado) {
      log.Error(reservado.Message());
      return false;
    }
    // A database the server on this computer serves is built by the server's own
    // process, so the server can open the file it made.
    const TConnectionParams* conexao = ConexaoDoBanco(FArquivoFDB);
    const TRotaGbak rota = EscolheRotaGbak(conexao, ComputadorServidor()) == TRotaGbak::Servico ? TRotaGbak::Servico
                                                                                                : TRotaGbak::Arquivo;
    if (rota == TRotaGbak::Servico) log.Value("GBak pelo serviço do servidor", EnderecoServidor(*conexao));
    if (!ExecutaGbakComProgresso(
            log, {gbak, ArgumentosGbak("-R", rota, conexao, parcial.Path(), CaminhoGbak(FArquivoFBK)), LoginGbak(FArquivoFDB)},
            parcial.Path()))
      return false;

    // A file that appeared at the target meanwhile is never replaced.
    if (!PublicaSaida(log, parcial, FArquivoFDB, "FDB", OnExisting::Refuse)) return false;
    log.Result("Sim");
    return true;
  } catch (const std::exception& e) {
    log.Error(e.what());
    return false;
  }
}

bool TDataBackup::DumpPeloServidor(const LogScope& log, const std::string& gbak, TRotaGbak rota,
                                   const TConnectionParams& conexao, const std::string& banco, AtomicFile& parcial) {
  const std::vector<std::pair<std::string, std::string>> login = LoginGbak(banco);
  if (rota == TRotaGbak::Rede) {
    log.Value("GBak pelo servidor", EnderecoServidor(conexao));
    return ExecutaGbakComProgresso(log, {gbak, ArgumentosGbak("-B", rota, &conexao, banco, parcial.Path()), login},
                                   parcial.Path());
  }
  log.Value("GBak pelo serviço do servidor", EnderecoServidor(conexao));
  // The server's own process writes the file, so it goes where the server may write:
  // beside the database. The name is left free for the server to create the file.
  const std::string pasta = WithDelim(fs::path(banco).parent_path().string());
  LimpaRestosDoServidor(log, pasta, banco);
  AtomicFile servidor;
  Result reservado = servidor.Create(pasta + "DADOS.FBK", 0600);
  if (reservado) reservado = servidor.Vacate();
  if (!reservado) {
    log.Error(reservado.Message());
    return false;
  }
  if (!ExecutaGbakComProgresso(log, {gbak, ArgumentosGbak("-B", rota, &conexao, banco, servidor.Path()), login},
                               servidor.Path()))
    return false;
  if (const Result trazido = TrazDoServidor(servidor.Path(), parcial); !trazido) {
    log.Error(trazido.Message());
    return false;
  }
  return true;
}

bool TDataBackup::ExecutaGbakComProgresso(const LogScope& log, ProcessRequest pedido, const std::string& saida) {
  pedido.ProgressEveryMs = FIntervaloProgressoMs;
  pedido.Progress = [&log, &saida] {
    const std::int64_t bytes = std::max<std::int64_t>(TamanhoArquivo(saida), 0);
    log.Value("Progresso do GBak", bytes);
    NotifyStatus("GBak em andamento: " + std::to_string(bytes) + " bytes gravados");
  };
  return ExecutaGbak(log, pedido);
}

bool TDataBackup::GbakBackupFluxo(const std::string& FArquivoFDB, const std::function<void(int fd)>& leitor,
                                  const std::function<std::uint64_t()>& lidos) {
  LogScope log(Name(), "GbakBackupFluxo");
  try {
    log.Value("FArquivoFDB", FArquivoFDB);
    const std::string gbak = LocalGbak(log);
    if (gbak.empty()) return false;

    log.Executa("GBak");
    // The embedded engine holds a database file for this process alone.
    FechaConexoesLivres();
    const TConnectionParams* conexao = ConexaoDoBanco(FArquivoFDB);
    const TRotaGbak rota = EscolheRotaGbak(conexao, ComputadorServidor());
    if (rota == TRotaGbak::Servico) {
      log.Line("-GBak pelo serviço do servidor não grava na saída padrão;");
      return false;
    }
    if (rota == TRotaGbak::Rede) log.Value("GBak pelo servidor", EnderecoServidor(*conexao));
    // gbak takes "stdout" for its output file: the dump goes down the pipe.
    ProcessRequest pedido{gbak,
                          rota == TRotaGbak::Rede ? ArgumentosGbak("-B", rota, conexao, FArquivoFDB, "stdout")
                                                  : std::vector<std::string>{"-B", CaminhoGbak(FArquivoFDB), "stdout"},
                          LoginGbak(FArquivoFDB)};
    pedido.ReadStdOut = leitor;
    pedido.ProgressEveryMs = FIntervaloProgressoMs;
    pedido.Progress = [&log, &lidos] {
      const std::uint64_t bytes = lidos();
      log.Value("Progresso do GBak", static_cast<std::int64_t>(bytes));
      NotifyStatus("GBak em andamento: " + std::to_string(bytes) + " bytes gravados");
    };
    if (!ExecutaGbak(log, pedido)) return false;

    log.Verifica("Arquivo FBK gerado");
    const std::uint64_t tamanho = lidos();
    log.Value("Tamanho arquivo FBK", static_cast<std::int64_t>(tamanho));
    if (tamanho < 2) {
      log.Line("-Tamanho do arquivo FBK inválido;");
      return false;
    }
    log.Result("Sim");
    return true;
  } catch (const std::exception& e) {
    log.Error(e.what());
    return false;
  }
}

std::string TDataBackup::LocalGbak(const LogScope& log) {
  TDataSession* sessao = GetSessao();
  const std::string configurado =
      sessao ? sessao->Parametros().Parametro("BackupGbakExec", GbakPadrao).AsString() : std::string(GbakPadrao);
  const std::string gbak = FindGbak(configurado);
  if (gbak.empty())
    log.Line("-GBak não encontrado = " + configurado + ";");
  else if (gbak != configurado)
    log.Line("-GBak configurado não encontrado = " + configurado + "; usado " + gbak + ";");
  return gbak;
}

std::vector<std::pair<std::string, std::string>> TDataBackup::LoginGbak(const std::string& FArquivoFDB) {
  std::string usuario, senha;
  if (TDataSession* sessao = GetSessao()) {
    const TConnectionParams& xml = sessao->ConXML.Params();
    const TConnectionParams& login =
        !FArquivoFDB.empty() && xml.Value("Database") == FArquivoFDB ? xml : sessao->ConDADOS.Params();
    usuario = login.Value("User_Name");
    senha = login.Value("Password");
  }
  if (usuario.empty()) usuario = TIRSEL_DB_USER_DEFAULT;
  if (senha.empty()) senha = TIRSEL_DB_PASSWORD_DEFAULT;
  return {{"ISC_USER", usuario}, {"ISC_PASSWORD", senha}};
}

const TConnectionParams* TDataBackup::ConexaoDoBanco(const std::string& FArquivoFDB) {
  TDataSession* sessao = GetSessao();
  if (!sessao || FArquivoFDB.empty()) return nullptr;
  for (const TConnection* conexao : {&sessao->ConXML, &sessao->ConDADOS})
    if (conexao->Params().Value("Database") == FArquivoFDB) return &conexao->Params();
  return nullptr;
}

bool TDataBackup::ComputadorServidor() {
  TDataSession* sessao = GetSessao();
  return sessao && sessao->Equipamento().EquiptoPC.Servidor;
}

void TDataBackup::FechaConexoesLivres() {
  TDataSession* sessao = GetSessao();
  if (!sessao) return;
  for (TConnection* conexao : {&sessao->ConDADOS, &sessao->ConXML})
    if (!conexao->InTransaction()) conexao->Close();
}
