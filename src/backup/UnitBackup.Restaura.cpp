// ComandoRestauraBackup in its two forms: a dump restored into one database file, and a
// backup archive unpacked into a folder with the dumps found there restored.
#include <exception>
#include <filesystem>
#include <system_error>

#include "archive/ZipExtract.h"
#include "backup/RestoreSafety.h"
#include "backup/UnitBackup.Data.h"
#include "common/Paths.h"
#include "runtime/LogLines.h"

namespace fs = std::filesystem;

namespace {

bool Existe(const std::string& caminho) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(caminho, ec));
}

bool Apaga(const std::string& caminho) {
  std::error_code ec;
  return fs::remove(caminho, ec) && !ec;
}

std::string CaminhoOld(const std::string& arquivo) { return fs::path(arquivo).replace_extension(".old").string(); }

// The folder part of a path given with its trailing delimiter: "a/b/" and "a/b/x" give "a/b/".
std::string PastaDe(const std::string& caminho) { return WithDelim(fs::path(caminho).parent_path().string()); }

bool CriaPasta(const std::string& pasta) {
  if (pasta.empty()) return true;
  std::error_code ec;
  fs::create_directories(pasta, ec);
  return !ec && fs::is_directory(pasta, ec);
}

}  // namespace

bool TDataBackup::ComandoRestauraBackup(const std::string& FArquivoFBK, const std::string& FArquivoFDB) {
  LogScope log(Name(), "ComandoRestauraBackup");
  log.Value("FArquivoFBK", FArquivoFBK);
  log.Value("FArquivoFDB", FArquivoFDB);
  log.Verifica("Arquivo FBK");
  if (!fs::is_regular_file(FArquivoFBK)) {
    log.Line("-ArquivoFBK não encontrado;");
    return false;
  }
  const auto falha = [&] {
    log.Line("-Não foi possível restaurar o backup dos dados. " + FArquivoFBK + ";");
    return false;
  };

  log.Verifica("Arquivo FDB");
  // A restore moves the target aside and deletes it afterwards, so it must name a
  // database file itself: any other file, or a link, is refused.
  if (!ArquivoBanco(FArquivoFDB)) {
    log.Line("-Arquivo FDB inválido, a restauração aceita apenas arquivos .FDB;");
    return falha();
  }
  std::error_code ec;
  if (fs::is_symlink(FArquivoFDB, ec)) {
    log.Line("-Arquivo FDB é um link simbólico, restauração recusada;");
    return falha();
  }
  if (!CriaPasta(fs::path(FArquivoFDB).parent_path().string())) {
    log.Line("-Não foi possível criar o diretório de destino;");
    return false;
  }

  const std::string old = CaminhoOld(FArquivoFDB);
  bool movido = false;
  if (Existe(FArquivoFDB)) {
    // Moving an open database file aside works here, and the engine would keep writing
    // the moved file: our own idle connections are closed, and a file still open by
    // anyone is left alone. The lock is held until the file is aside, so no engine can
    // open it in between.
    FechaConexoesLivres();
    TravaBanco trava(FArquivoFDB);
    if (!trava.Locked()) {
      log.Line("-Arquivo FDB em uso, restauração recusada (" + trava.Erro() + ");");
      return falha();
    }
    if (Existe(old)) {
      log.Value("Deleta", old);
      Apaga(old);
    }
    log.Value("Move para", old);
    fs::rename(FArquivoFDB, old, ec);
    movido = !ec;
  }

  log.Executa("Restauração");
  if (!GbakRestore(FArquivoFBK, FArquivoFDB)) return falha();

  // The previous database goes only once the new one is known to open.
  log.Verifica("Banco restaurado");
  const auto login = LoginGbak(FArquivoFDB);
  if (const std::string erro = VerificaBancoAbre(FArquivoFDB, login[0].second, login[1].second); !erro.empty()) {
    log.Line("-Banco restaurado não pôde ser aberto (" + erro + ");");
    // Removed, so that a retry finds the target free and never takes the ".old" copy,
    // then the only good one, for a database to move aside.
    Apaga(FArquivoFDB);
    return falha();
  }

  log.Executa("Limpeza");
  if (Existe(FArquivoFBK)) Apaga(FArquivoFBK);
  if (movido || Existe(old)) Apaga(old);
  log.Result("Sim");
  return true;
}

bool TDataBackup::ComandoRestauraBackup(const std::string& FArquivoZIP, const std::string& FLocalFDB, bool FDados,
                                        bool FXml) {
  LogScope log(Name(), "ComandoRestauraBackup");
  log.Value("FArquivoZIP", FArquivoZIP);
  log.Value("FLocalFDB", FLocalFDB);
  log.Value("FDados", FDados);
  log.Value("FXml", FXml);
  log.Verifica("Arquivo ZIP");
  if (!fs::is_regular_file(FArquivoZIP)) {
    log.Line("-ArquivoZIP não encontrado;");
    return false;
  }

  log.Verifica("Diretório FDB");
  const std::string pasta = PastaDe(FLocalFDB);
  if (!CriaPasta(pasta)) {
    log.Line("-Não foi possível verificar o diretório de destino;");
    return false;
  }

  log.Executa("Descompactação");
  // Extraction replaces files of the same name: an archive holding a database file that
  // is already in the folder would overwrite it behind the restore's back.
  const auto recusaSobrescrita = [&](const std::string& arquivo) {
    const std::string banco = BancoSobrescrito(EntradasZip(arquivo), FLocalFDB);
    if (!banco.empty()) log.Line("-Arquivo ZIP substituiria o banco de dados existente " + banco + ";");
    return !banco.empty();
  };
  if (recusaSobrescrita(FArquivoZIP)) return false;
  std::vector<std::string> lista;
  if (!ExtraiZip(FArquivoZIP, FLocalFDB, false, lista)) {
    log.Line("-Não foi possível descompactar o arquivo ZIP. " + FArquivoZIP + ";");
    return false;
  }
  log.Value("Arquivo extraído", lista.front());

  // One level of nesting: an archive packed inside the backup archive.
  if (fs::path(lista.front()).extension() == ".zip") {
    log.Line("-Arquivo extraído também é ZIP, executa descompactação do mesmo;");
    const std::string interno = pasta + lista.front();
    if (recusaSobrescrita(interno)) return false;
    std::vector<std::string> listaInterna;
    if (!ExtraiZip(interno, FLocalFDB, true, listaInterna)) {
      log.Line("-Não foi possível descompactar o arquivo ZIP secundario. " + pasta +
               (listaInterna.empty() ? std::string() : listaInterna.front()) + ";");
      return false;
    }
    log.Value("Arquivo extraído", listaInterna.front());
  }

  const std::string local = WithDelim(FLocalFDB);
  log.Executa("Restauração DADOS");
  if (FDados && !ComandoRestauraBackup(local + "DADOS.FBK", local + "DADOS.FDB")) {
    log.Line("-Não foi possível restaurar o arquivo de DADOS. " + local + "DADOS.FBK;");
    return false;
  }
  log.Executa("Restauração XML");
  if (FXml && !ComandoRestauraBackup(local + "XML.FBK", local + "XML.FDB")) {
    log.Line("-Não foi possível restaurar o arquivo de XML. " + local + "XML.FBK;");
    return false;
  }
  log.Result("Sim");
  return true;
}
