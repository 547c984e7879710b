// ComandoVerificaBackup: the restore drill of one recorded backup archive.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "archive/ZipEntryReader.h"
#include "backup/ArchiveChecksum.h"
#include "backup/BackupVerificationTable.h"
#include "backup/DatabaseCensus.h"
#include "backup/FreeSpaceCheck.h"
#include "backup/ScratchFolder.h"
#include "backup/SplitArchiveReader.h"
#include "backup/UnitBackup.Data.h"
#include "common/Clock.h"
#include "common/Sha256.h"
#include "common/UniqueFd.h"
#include "common/Utf8Text.h"
#include "platform/ProcessRunner.h"
#include "runtime/Folders.h"
#include "runtime/LogLines.h"
#include "session/ServiceTables.h"
#include "session/UnitSession.Data.h"
#include "session/db/EDatabaseError.h"

namespace fs = std::filesystem;

struct TDataBackup::TVerificacao {
  TVerificacao(const LogScope& log, int idBackup) : Log(log), IdBackup(idBackup) {}

  const LogScope& Log;
  int IdBackup;
  std::chrono::steady_clock::time_point Inicio = std::chrono::steady_clock::now();
  TVerificacaoBackup Linha;
  std::vector<std::string> Volumes;
  std::unique_ptr<ZipEntryReader> Leitor;      // a single archive
  std::unique_ptr<SplitArchiveReader> Conjunto;  // a split set
  std::vector<ZipEntryReader::Entry> Dumps;
  ScratchFolder Pasta;
  std::string Entrada;                // the dump being checked
  std::vector<std::string> Entradas;  // "DADOS.FBK=<hex>" of each dump read whole
  TResultadoVerificacao Resultado;

  // Ends the drill with its reason: resultado 0 the archive failed, 2 it cannot be
  // checked here, none the drill could not run and stays pending.
  bool Falha(std::optional<int> resultado, const std::string& mensagem) {
    Resultado.Resultado = resultado;
    Resultado.Mensagem = mensagem;
    Log.Line(std::string("-").append(mensagem).append(";"));
    return false;
  }
  std::string Dump() const { return Pasta.Path() + "verifica.fbk"; }
  std::string Banco() const { return Pasta.Path() + "verifica.fdb"; }
};

namespace {

bool EhDump(const std::string& nome) {
  return nome.size() > 4 && UpperCase(nome.substr(nome.size() - 4)) == ".FBK";
}

std::string Junta(const std::vector<std::string>& partes, const char* separador) {
  std::string texto;
  for (const std::string& parte : partes) (texto.empty() ? texto : texto.append(separador)).append(parte);
  return texto;
}

void RemoveArquivo(const std::string& caminho) {
  std::error_code ec;
  fs::remove(caminho, ec);
}

}  // namespace

bool TDataBackup::ComandoVerificaBackup(int FIdBackup) {
  LogScope log(Name(), "ComandoVerificaBackup");
  log.Value("FIdBackup", FIdBackup);
  TVerificacao run(log, FIdBackup);
  try {
    if (!GetSessao()) return false;
    if (!CarregaVerificacao(run)) return false;  // the row its backup left; without one there is nothing to check
    RegistraTentativa(run);                      // first: a drill that never comes back counts too
    const bool ok = VerificaArquivoDividido(run)     // a split set is read through 7-Zip
                    && VerificaSha256Arquivo(run)    // the archive must still be the one made
                    && ListaDumpsArquivo(run)        // the dumps it holds (*.FBK)
                    && VerificaEspacoTemporario(run)  // before anything is written
                    && CriaPastaVerificacao(run)     // private, under the service's temporary folder
                    && RestauraDumps(run);           // each read from the archive, restored, opened, counted
    if (ok) run.Resultado.Resultado = 1;
    LimpaPastaVerificacao(run);  // whatever happened
    GravaVerificacao(run);
    log.Result(ok ? "Sim" : "Não");
    return ok;
  } catch (const EDatabaseError&) {
    throw;  // the session's database: the caller's to report
  } catch (const std::exception& e) {
    log.Error(e.what());
    return false;
  }
}

bool TDataBackup::CarregaVerificacao(TVerificacao& run) {
  run.Log.Prepara("Dados da verificação");
  EnsureServiceTables(Sessao().ConDADOS);
  const std::optional<TVerificacaoBackup> linha = LeVerificacao(Sessao().ConDADOS, run.IdBackup);
  if (!linha) {
    run.Log.Line("-Backup sem registro de verificação;");
    return false;
  }
  run.Linha = *linha;
  run.Log.Value("Arquivo", run.Linha.Arquivo);
  run.Log.Value("SHA-256 registrado", run.Linha.ArquivoSha256);
  run.Log.Value("Tentativas anteriores", run.Linha.Tentativas);
  return true;
}

void TDataBackup::RegistraTentativa(TVerificacao& run) {
  run.Log.Registra("Tentativa de verificação");
  ContaTentativaVerificacao(Sessao().ConDADOS, run.IdBackup);
}

bool TDataBackup::VerificaArquivoDividido(TVerificacao& run) {
  run.Log.Verifica("Volumes do arquivo");
  run.Volumes = ArchiveVolumes(run.Linha.Arquivo);
  run.Log.Value("Volumes", static_cast<int>(run.Volumes.size()));
  // The ZIP reader takes one file; 7-Zip follows the volumes of a set.
  if (run.Volumes.size() > 1) run.Conjunto = std::make_unique<SplitArchiveReader>(run.Linha.Arquivo);
  return true;
}

bool TDataBackup::VerificaSha256Arquivo(TVerificacao& run) {
  run.Log.Verifica("SHA-256 do arquivo");
  std::error_code ec;
  if (!fs::is_regular_file(run.Linha.Arquivo, ec))
    return run.Falha(0, "Arquivo do backup não encontrado = " + run.Linha.Arquivo);
  std::string sha, erro;
  if (!Sha256OfVolumes(run.Volumes, sha, erro)) return run.Falha(0, erro);
  run.Log.Value("SHA-256 do arquivo", sha);
  if (run.Linha.ArquivoSha256.empty()) {
    // A row written when the archive could not be read: the restore alone tells.
    run.Log.Line("-SHA-256 do arquivo não registrado;");
    return true;
  }
  if (sha == run.Linha.ArquivoSha256) return true;
  return run.Falha(0, "Arquivo do backup alterado após a sua geração (SHA-256 " + sha + ", registrado " +
                          run.Linha.ArquivoSha256 + ")");
}

bool TDataBackup::ListaDumpsArquivo(TVerificacao& run) {
  run.Log.Verifica("Dumps do arquivo");
  std::vector<ZipEntryReader::Entry> entradas;
  if (run.Conjunto) {
    bool iniciado = false;
    std::string erro;
    if (!run.Conjunto->List(entradas, iniciado, erro)) {
      if (!iniciado) {
        run.Log.Error(erro);
        return run.Falha(2, "Verificação de arquivo dividido não disponível");
      }
      return run.Falha(0, "Arquivo do backup ilegível: " + erro);
    }
  } else {
    try {
      run.Leitor = std::make_unique<ZipEntryReader>(run.Linha.Arquivo);
    } catch (const std::exception& e) {
      return run.Falha(0, std::string("Arquivo do backup ilegível: ") + e.what());
    }
    entradas = run.Leitor->Entries();
  }
  for (const ZipEntryReader::Entry& entrada : entradas) {
    if (!EhDump(entrada.Name)) continue;
    run.Dumps.push_back(entrada);
    run.Log.Value("Dump " + entrada.Name, static_cast<std::int64_t>(entrada.Bytes));
  }
  // Dumps copied as database files (BackupGbak = 2) are no gbak dumps.
  if (run.Dumps.empty()) return run.Falha(2, "Arquivo sem dump (*.FBK) para restaurar");
  return true;
}

bool TDataBackup::VerificaEspacoTemporario(TVerificacao& run) {
  run.Log.Verifica("Espaço na pasta temporária");
  const std::string pasta = TempDir();
  // One dump at a time: its file, and the database built from it, taken as at most twice
  // its size (a restored database is mostly about the size of its dump).
  std::uint64_t maior = 0;
  for (const ZipEntryReader::Entry& dump : run.Dumps) maior = std::max(maior, dump.Bytes);
  const std::uint64_t necessario = maior * 3;
  std::uint64_t livre = 0;
  if (!FreeBytes(pasta, livre))
    return run.Falha(std::nullopt, "Não foi possível verificar o espaço livre em " + pasta);
  run.Log.Value("Espaço livre", static_cast<std::int64_t>(livre));
  run.Log.Value("Espaço necessário", static_cast<std::int64_t>(necessario));
  if (livre >= necessario) return true;
  return run.Falha(std::nullopt, "Espaço insuficiente para a verificação em " + pasta + ": " +
                                     std::to_string(livre) + " bytes livres, " + std::to_string(necessario) +
                                     " necessários");
}

bool TDataBackup::CriaPastaVerificacao(TVerificacao& run) {
  std::string erro;
  if (!run.Pasta.Create(TempDir(), "Verificacao-", erro)) return run.Falha(std::nullopt, erro);
  run.Log.Value("Pasta temporária", run.Pasta.Path());
  return true;
}

bool TDataBackup::RestauraDumps(TVerificacao& run) {
  for (const ZipEntryReader::Entry& dump : run.Dumps)
    if (!RestauraDump(run, dump.Name)) return false;
  return true;
}

bool TDataBackup::RestauraDump(TVerificacao& run, const std::string& entrada) {
  run.Log.Executa("Verificação do dump " + entrada);
  run.Entrada = entrada;
  const bool ok = ExtraiDump(run, entrada, run.Dump()) && GbakRestauraVerificacao(run, run.Dump(), run.Banco()) &&
                  ContaBancoRestaurado(run, run.Banco());
  // Gone before the next dump, so the room checked for the largest one suffices.
  RemoveArquivo(run.Dump());
  RemoveArquivo(run.Banco());
  return ok;
}

bool TDataBackup::ExtraiDump(TVerificacao& run, const std::string& entrada, const std::string& destino) {
  if (run.Conjunto) return ExtraiDumpDividido(run, entrada, destino);
  const UniqueFd saida(::open(destino.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!saida) return run.Falha(std::nullopt, "Não foi possível criar " + destino + " (" +
                                                 std::system_category().message(errno) + ")");
  Sha256 sha;
  std::string erroGravacao;
  try {
    run.Leitor->Read(entrada, [&](const unsigned char* dados, std::size_t tamanho) {
      sha.Update(dados, tamanho);
      while (tamanho > 0) {
        const ssize_t gravados = ::write(saida.Get(), dados, tamanho);
        if (gravados < 0 && errno == EINTR) continue;
        if (gravados <= 0) {
          erroGravacao = "Não foi possível gravar " + destino + " (" + std::system_category().message(errno) + ")";
          throw std::runtime_error(erroGravacao);
        }
        dados += gravados;
        tamanho -= static_cast<std::size_t>(gravados);
      }
    });
  } catch (const std::exception& e) {
    // A full or failing scratch disk is this computer's fault, not the archive's.
    if (!erroGravacao.empty()) return run.Falha(std::nullopt, erroGravacao);
    return run.Falha(0, "Dump " + entrada + " ilegível no arquivo: " + e.what());
  }
  const std::string hex = sha.Finish();
  run.Log.Value("SHA-256 do dump " + entrada, hex);
  run.Entradas.push_back(entrada + "=" + hex);
  return true;
}

bool TDataBackup::ExtraiDumpDividido(TVerificacao& run, const std::string& entrada, const std::string& destino) {
  // The tool writes the entry whole under its own name, its CRC-32 checked; the checksum
  // is then read from that file.
  const std::string pasta = run.Pasta.Path() + "extraido/";
  std::error_code ec;
  fs::create_directory(pasta, ec);
  std::string extraido, erro, hex;
  if (!run.Conjunto->Extract(entrada, pasta, extraido, erro))
    return run.Falha(0, "Dump " + entrada + " ilegível no arquivo: " + erro);
  if (!Sha256OfFile(extraido, hex, erro)) return run.Falha(std::nullopt, erro);
  fs::rename(extraido, destino, ec);
  if (ec) return run.Falha(std::nullopt, "Não foi possível mover " + extraido + " (" + ec.message() + ")");
  run.Log.Value("SHA-256 do dump " + entrada, hex);
  run.Entradas.push_back(entrada + "=" + hex);
  return true;
}

bool TDataBackup::GbakRestauraVerificacao(TVerificacao& run, const std::string& dump, const std::string& banco) {
  const std::string gbak = LocalGbak(run.Log);
  if (gbak.empty()) return run.Falha(std::nullopt, "GBak não encontrado");
  run.Log.Executa("GBak de restauração do dump " + run.Entrada);
  // gbak's reason, logged as the last error, goes into the row too.
  const std::string erroAnterior = UltimoErro();
  if (ExecutaGbakComProgresso(run.Log, {gbak, {"-c", dump, banco}, LoginGbak({})}, banco)) return true;
  const std::string motivo = UltimoErro() != erroAnterior ? UltimoErro() : std::string();
  return run.Falha(0, "Restauração do dump " + run.Entrada + " falhou" + (motivo.empty() ? "" : ": " + motivo));
}

bool TDataBackup::ContaBancoRestaurado(TVerificacao& run, const std::string& banco) {
  run.Log.Verifica("Banco restaurado do dump " + run.Entrada);
  TCensoBanco censo;
  try {
    const std::vector<std::pair<std::string, std::string>> login = LoginGbak({});
    censo = ContaBanco(banco, login[0].second, login[1].second);
  } catch (const std::exception& e) {
    return run.Falha(0, "Banco restaurado do dump " + run.Entrada + " não abre: " + e.what());
  }
  run.Log.Value("Tabelas", censo.Tabelas);
  run.Log.Value("Registros", censo.Registros);
  run.Resultado.Tabelas += censo.Tabelas;
  run.Resultado.Registros += censo.Registros;
  return true;
}

void TDataBackup::LimpaPastaVerificacao(TVerificacao& run) {
  if (run.Pasta.Path().empty()) return;
  const std::string pasta = run.Pasta.Path();
  if (run.Pasta.Remove())
    run.Log.Value("Pasta temporária removida", pasta);
  else
    run.Log.Value("Pasta temporária não removida", pasta);
}

void TDataBackup::GravaVerificacao(TVerificacao& run) {
  run.Log.Registra("Resultado da verificação");
  run.Resultado.EntradasSha256 = Junta(run.Entradas, ";");
  run.Resultado.DuracaoMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - run.Inicio).count();
  const std::optional<int>& resultado = run.Resultado.Resultado;
  run.Log.Value("Resultado", resultado ? std::to_string(*resultado) : std::string("pendente"));
  run.Log.Value("Duração (ms)", run.Resultado.DuracaoMs);
  GravaResultadoVerificacao(Sessao().ConDADOS, run.IdBackup, Now(), run.Resultado);
}
