/*
 * Work-folder steps shared by the ways of fetching a file. Each step writes what it checks to the
 * LogScope, and the checking steps return false only after logging the failure, so the caller can
 * simply stop. They prepare the download folder, move a previous zip aside, copy a file atomically
 * with its permission bits, accept only managed file names, resolve configured paths against the
 * program folder, and check a detached signature when a key is configured.
 */
#include "commands/DownloadPasta.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "commands/ArquivosGerenciados.h"
#include "common/AssinaturaArquivo.h"
#include "common/AtomicFile.h"
#include "common/UniqueFd.h"
#include "runtime/Folders.h"
#include "runtime/LogLines.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Parametro.Data.h"

std::string DownloadTrocaExtensao(const std::string& nome, const std::string& extensao) {
  // Only the last extension is replaced: "a.tar.gz" with ".zip" gives "a.tar.zip".
  return std::filesystem::path(nome).replace_extension(extensao).string();
}

bool DownloadPreparaPastaDestino(const LogScope& log, std::string& pasta) {
  log.Verifica("Diretório de destino");
  // pasta is set before the folder is made, so the caller has the path even when creation fails.
  pasta = PastaExecTempDownload();
  log.Value("Diretório de destino", pasta);
  std::error_code erro;
  // The creation error is ignored; the is_directory check below decides, so an already existing
  // folder passes.
  std::filesystem::create_directories(pasta, erro);
  if (!std::filesystem::is_directory(pasta, erro)) {
    log.Line("-Não foi possível criar o diretório de destino;");
    return false;
  }
  return true;
}

bool DownloadRotacionaZip(const LogScope& log, const std::string& pasta, const std::string& nome) {
  log.Verifica("Arquivo zip.old");
  // pasta is joined by plain concatenation, so it must end with its separator.
  const std::string zip = pasta + DownloadTrocaExtensao(nome, ".zip");
  std::error_code erro;
  // No zip, or an error while checking for one, counts as nothing to move aside.
  if (!std::filesystem::exists(zip, erro)) return true;
  log.Value("Backup download anterior", zip);
  if (!RenameAndSyncFolder(zip, zip + ".old", OnExisting::Replace)) {
    log.Line("-Não foi possível mover o arquivo de execução para o diretório de download;");
    return false;
  }
  return true;
}

Result DownloadCopiaArquivo(const std::string& origem, const std::string& destino) {
  // The descriptor is held by UniqueFd.
  const UniqueFd fonte(open(origem.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fonte) return Result::Fail("Não foi possível abrir " + origem, errno);
  struct stat dados {};
  if (fstat(fonte.Get(), &dados) != 0) return Result::Fail("Não foi possível examinar " + origem, errno);
  AtomicFile copia;
  // Only the permission bits (st_mode & 0777) are carried to the copy.
  if (Result r = copia.Create(destino, dados.st_mode & 0777); !r) return r;
  if (Result r = copia.CopyFrom(fonte.Get(), origem); !r) return r;
  return copia.Commit();
}

bool DownloadNomeGerenciado(const LogScope& log, const std::string& FArquivo, std::string& nome) {
  // Any folder is dropped before the managed-file check: "/mnt/x/app.exe" gives "app.exe".
  nome = std::filesystem::path(FArquivo).filename().string();
  if (ArquivoGerenciado(nome)) return true;
  log.Value("Arquivo não gerenciado", FArquivo);
  return false;
}

bool DownloadArquivoInformado(const LogScope& log, const std::string& FArquivo, std::string& nome) {
  log.Verifica("Arquivo informado");
  if (FArquivo.empty()) {
    log.Line("-Arquivo não informado;");
    return false;
  }
  return DownloadNomeGerenciado(log, FArquivo, nome);
}

std::string DownloadCaminhoConfigurado(const std::string& valor) {
  // An empty value stays empty, which DownloadChavePublica's callers treat as no key.
  if (valor.empty() || valor.front() == '/') return valor;
  return PastaExec() + valor;
}

std::string DownloadChavePublica(TDataSession& sessao) {
  return DownloadCaminhoConfigurado(sessao.Parametros().Parametro("DownloadChavePublica", "").AsString());
}

bool DownloadConfereAssinaturaLocal(const LogScope& log, TDataSession& sessao, const std::string& arquivo) {
  const std::string chave = DownloadChavePublica(sessao);
  // Without a key the check is skipped entirely, with no log line.
  if (chave.empty()) return true;
  log.Verifica("Assinatura do arquivo");
  std::error_code erro;
  // An error while checking for the .sig file counts as the signature being missing.
  if (!std::filesystem::is_regular_file(arquivo + ".sig", erro)) {
    log.Value("Assinatura não encontrada", arquivo + ".sig");
    return false;
  }
  if (const Result r = VerificaAssinaturaArquivo(chave, arquivo, arquivo + ".sig"); !r) {
    log.Value("Assinatura inválida", r.Message());
    return false;
  }
  return true;
}
