// ComandoRestauraBackup in its two forms: a dump restored into one database file, and a
// backup archive unpacked into a folder with the dumps found there restored.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <system_error>

#include "archive/ZipExtract.h"
#include "backup/RestoreSafety.h"
#include "backup/UnitBackup.Data.h"
#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "runtime/Folders.h"
#include "runtime/LogLines.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Parametro.Data.h"

namespace fs = std::filesystem;

namespace {

// Anything at the path, a dangling link included.
bool ExisteNoCaminho(const std::string& caminho) {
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

// A shop's database dumps run to a few GiB; 64 GiB stays far above any of them and still
// stops an archive that inflates without end before it fills a common disk.
constexpr std::int64_t LimitePadraoMB = 65536;

// Only the dumps leave a backup archive, and from the outer archive the one archive
// packed inside it (its first entry); names with a folder never match.
bool EntradaDeRestauracao(std::size_t indice, const std::string& nome, bool externo) {
  if (nome == "DADOS.FBK" || nome == "XML.FBK") return true;
  return externo && indice == 0 && fs::path(nome).extension() == ".zip" && nome.find('/') == std::string::npos &&
         nome.find('\\') == std::string::npos;
}

// Extraction replaces files of the same name: an archive holding a database file that
// is already in the folder would overwrite it behind the restore's back.
bool SobrescreveBanco(const LogScope& log, const std::string& arquivo, const std::string& local) {
  const std::string banco = BancoSobrescrito(EntradasZip(arquivo), local);
  if (!banco.empty()) log.Line("-Arquivo ZIP substituiria o banco de dados existente " + banco + ";");
  return !banco.empty();
}

}  // namespace

struct TDataBackup::TRestauraDump {
  const LogScope& Log;
  std::string Dump;   // FArquivoFBK
  std::string Banco;  // FArquivoFDB
  std::string Old;    // where a database already at Banco is moved aside
  bool Movido = false;
};

struct TDataBackup::TRestauraArquivo {
  const LogScope& Log;
  std::string Arquivo;  // FArquivoZIP
  std::string Local;    // FLocalFDB: where the archive is unpacked and its dumps restored
  bool Dados;
  bool Xml;
  std::string Pasta;  // Local's folder part, with its delimiter
};

// A missing dump or target folder ends the restore with its own line; every later
// failure also names the dump that was not restored. Raises are not caught: the
// executor of the row logs them.
bool TDataBackup::ComandoRestauraBackup(const std::string& FArquivoFBK, const std::string& FArquivoFDB) {
  LogScope log(Name(), "ComandoRestauraBackup");
  TRestauraDump run{log, FArquivoFBK, FArquivoFDB, CaminhoOld(FArquivoFDB)};
  FAlvo = FArquivoFDB;
  log.Value("FArquivoFBK", FArquivoFBK);
  log.Value("FArquivoFDB", FArquivoFDB);
  if (!VerificaDump(run)) return false;
  if (!VerificaBancoDestino(run)) return FalhaRestauracao(run);  // the target is moved aside, then deleted
  if (!CriaPastaBanco(run)) return false;
  if (!AfastaBancoAtual(run)) return FalhaRestauracao(run);  // a database open elsewhere is left alone
  if (!ExecutaRestauracao(run)) return FalhaRestauracao(run);
  if (!VerificaBancoRestaurado(run)) return FalhaRestauracao(run);  // the previous one stays until the new one opens
  LimpaRestauracao(run);
  log.Result("Sim");
  return true;
}

bool TDataBackup::VerificaDump(const TRestauraDump& run) {
  run.Log.Verifica("Arquivo FBK");
  if (fs::is_regular_file(run.Dump)) return true;
  run.Log.Line("-ArquivoFBK não encontrado;");
  return false;
}

bool TDataBackup::VerificaBancoDestino(const TRestauraDump& run) {
  run.Log.Verifica("Arquivo FDB");
  // A restore moves the target aside and deletes it afterwards, so it must name a
  // database file itself: any other file, or a link, is refused.
  if (!ArquivoBanco(run.Banco)) {
    run.Log.Line("-Arquivo FDB inválido, a restauração aceita apenas arquivos .FDB;");
    return false;
  }
  std::error_code ec;
  if (fs::is_symlink(run.Banco, ec)) {
    run.Log.Line("-Arquivo FDB é um link simbólico, restauração recusada;");
    return false;
  }
  if (!LocalRestauracaoPermitido(run.Banco)) {
    run.Log.Line("-Arquivo FDB fora das pastas permitidas, restauração recusada;");
    return false;
  }
  return true;
}

bool TDataBackup::CriaPastaBanco(const TRestauraDump& run) {
  if (CriaPasta(fs::path(run.Banco).parent_path().string())) return true;
  run.Log.Line("-Não foi possível criar o diretório de destino;");
  return false;
}

bool TDataBackup::AfastaBancoAtual(TRestauraDump& run) {
  if (!ExisteNoCaminho(run.Banco)) return true;
  // Moving an open database file aside works here, and the engine would keep writing
  // the moved file: our own idle connections are closed, and a file still open by
  // anyone is left alone. The lock is held until the file is aside, so no engine can
  // open it in between.
  // gbak's setting comes from the data database, which may be the one about to move
  // aside: read now, the session keeps it for the restore.
  LocalGbak(run.Log);
  FechaConexoesLivres();
  TravaBanco trava(run.Banco);
  if (!trava.Locked()) {
    run.Log.Line("-Arquivo FDB em uso, restauração recusada (" + trava.Erro() + ");");
    return false;
  }
  if (ExisteNoCaminho(run.Old)) {
    run.Log.Value("Deleta", run.Old);
    Apaga(run.Old);
  }
  run.Log.Value("Move para", run.Old);
  run.Movido = static_cast<bool>(RenameAndSyncFolder(run.Banco, run.Old, OnExisting::Replace));
  return true;
}

bool TDataBackup::ExecutaRestauracao(const TRestauraDump& run) {
  run.Log.Executa("Restauração");
  return GbakRestore(run.Dump, run.Banco);
}

bool TDataBackup::VerificaBancoRestaurado(const TRestauraDump& run) {
  run.Log.Verifica("Banco restaurado");
  const auto login = LoginGbak(run.Banco);
  const std::string erro = VerificaBancoAbre(run.Banco, login[0].second, login[1].second);
  if (erro.empty()) return true;
  run.Log.Line("-Banco restaurado não pôde ser aberto (" + erro + ");");
  // Removed, so that a retry finds the target free and never takes the ".old" copy,
  // then the only good one, for a database to move aside.
  Apaga(run.Banco);
  return false;
}

void TDataBackup::LimpaRestauracao(const TRestauraDump& run) {
  run.Log.Executa("Limpeza");
  if (ExisteNoCaminho(run.Dump)) Apaga(run.Dump);
  if (run.Movido || ExisteNoCaminho(run.Old)) Apaga(run.Old);
}

bool TDataBackup::FalhaRestauracao(const TRestauraDump& run) {
  run.Log.Line("-Não foi possível restaurar o backup dos dados. " + run.Dump + ";");
  DevolveBancoAnterior(run);
  return false;
}

// A database moved aside for a restore that then failed goes back under its name: the
// product keeps working with it, and the kept dump lets a later run try again. Anything
// found at the name meanwhile is never replaced.
void TDataBackup::DevolveBancoAnterior(const TRestauraDump& run) {
  if (!run.Movido) return;
  const Result devolvido = RenameAndSyncFolder(run.Old, run.Banco, OnExisting::Refuse);
  if (devolvido)
    run.Log.Line("-Banco de dados anterior devolvido para " + run.Banco + ";");
  else
    run.Log.Line("-Não foi possível devolver o banco de dados anterior (" + devolvido.Message() + ");");
}

// Every failure ends the restore with its own line; the dump forms it runs write theirs
// too. Raises (an archive that cannot be read) are not caught: the executor of the row
// logs them.
bool TDataBackup::ComandoRestauraBackup(const std::string& FArquivoZIP, const std::string& FLocalFDB, bool FDados,
                                        bool FXml) {
  LogScope log(Name(), "ComandoRestauraBackup");
  TRestauraArquivo run{log, FArquivoZIP, FLocalFDB, FDados, FXml, PastaDe(FLocalFDB)};
  FAlvo = FLocalFDB;
  log.Value("FArquivoZIP", FArquivoZIP);
  log.Value("FLocalFDB", FLocalFDB);
  log.Value("FDados", FDados);
  log.Value("FXml", FXml);
  if (!VerificaArquivoZip(run)) return false;
  if (!VerificaPastaDestino(run)) return false;
  if (!DescompactaArquivo(run)) return false;  // never over a database already in the folder
  if (!RestauraBancoDoArquivo(run, "DADOS", run.Dados)) return false;
  if (!RestauraBancoDoArquivo(run, "XML", run.Xml)) return false;
  log.Result("Sim");
  return true;
}

bool TDataBackup::VerificaArquivoZip(const TRestauraArquivo& run) {
  run.Log.Verifica("Arquivo ZIP");
  if (fs::is_regular_file(run.Arquivo)) return true;
  run.Log.Line("-ArquivoZIP não encontrado;");
  return false;
}

bool TDataBackup::VerificaPastaDestino(const TRestauraArquivo& run) {
  run.Log.Verifica("Diretório FDB");
  // Checked before anything is created: the folder part and the whole path name the
  // folders the archive is unpacked into.
  if (!LocalRestauracaoPermitido(run.Pasta) || !LocalRestauracaoPermitido(run.Local)) {
    run.Log.Line("-Diretório FDB fora das pastas permitidas, restauração recusada;");
    return false;
  }
  if (CriaPasta(run.Pasta)) return true;
  run.Log.Line("-Não foi possível verificar o diretório de destino;");
  return false;
}

bool TDataBackup::DescompactaArquivo(const TRestauraArquivo& run) {
  run.Log.Executa("Descompactação");
  if (SobrescreveBanco(run.Log, run.Arquivo, run.Local)) return false;
  std::vector<std::string> lista;
  if (!ExtraiRestauracao(run, run.Arquivo, false, true, lista)) {
    run.Log.Line("-Não foi possível descompactar o arquivo ZIP. " + run.Arquivo + ";");
    return false;
  }
  run.Log.Value("Arquivo extraído", lista.front());
  // One level of nesting: an archive packed inside the backup archive.
  if (fs::path(lista.front()).extension() != ".zip") return true;
  return DescompactaArquivoInterno(run, run.Pasta + lista.front());
}

bool TDataBackup::DescompactaArquivoInterno(const TRestauraArquivo& run, const std::string& interno) {
  run.Log.Line("-Arquivo extraído também é ZIP, executa descompactação do mesmo;");
  if (SobrescreveBanco(run.Log, interno, run.Local)) return false;
  std::vector<std::string> lista;
  if (!ExtraiRestauracao(run, interno, true, false, lista)) {
    run.Log.Line("-Não foi possível descompactar o arquivo ZIP secundario. " + run.Pasta +
                 (lista.empty() ? std::string() : lista.front()) + ";");
    return false;
  }
  run.Log.Value("Arquivo extraído", lista.front());
  return true;
}

bool TDataBackup::RestauraBancoDoArquivo(const TRestauraArquivo& run, const std::string& banco, bool pedido) {
  const std::string local = WithDelim(run.Local);
  run.Log.Executa("Restauração " + banco);
  if (!pedido || ComandoRestauraBackup(local + banco + ".FBK", local + banco + ".FDB")) return true;
  run.Log.Line("-Não foi possível restaurar o arquivo de " + banco + ". " + local + banco + ".FBK;");
  return false;
}

// Only the entries a restore needs, each skipped one named in the log, within the size
// limit and readable by the service's user alone.
bool TDataBackup::ExtraiRestauracao(const TRestauraArquivo& run, const std::string& arquivo, bool autoDelete,
                                    bool externo, std::vector<std::string>& lista) {
  ZipRegras regras;
  regras.Aceita = [externo](std::size_t indice, const std::string& nome) {
    return EntradaDeRestauracao(indice, nome, externo);
  };
  regras.LimiteBytes = LimiteRestauracao();
  regras.Modo = 0600;
  std::vector<std::string> ignoradas;
  const bool extraido = ExtraiZip(arquivo, run.Local, autoDelete, lista, regras, ignoradas);
  for (const std::string& nome : ignoradas) run.Log.Line("-Entrada ignorada no arquivo ZIP = " + nome + ";");
  return extraido;
}

bool TDataBackup::LocalRestauracaoPermitido(const std::string& caminho) {
  std::vector<std::string> pastas{PastaBase()};
  if (TDataSession* sessao = GetSessao()) {
    const std::string lista = sessao->Parametros().Parametro("BackupRestauraPastas", TValue("")).AsString();
    for (const std::string& pasta : PastasDaLista(lista)) pastas.push_back(pasta);
  }
  return DentroDasPastas(caminho, pastas);
}

unsigned long long TDataBackup::LimiteRestauracao() {
  std::int64_t mb = LimitePadraoMB;
  if (TDataSession* sessao = GetSessao())
    mb = sessao->Parametros().Parametro("BackupRestauraLimiteMB", TValue(LimitePadraoMB)).AsInt64();
  // A value that is no size at all falls back to the default rather than to no limit.
  if (mb <= 0) mb = LimitePadraoMB;
  return static_cast<unsigned long long>(mb) * 1024 * 1024;
}
