#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "session/UnitPadrao.Data.h"
#include "session/db/TQuery.h"
#include "session/db/TRowSet.h"

class AtomicFile;
struct ProcessRequest;
class LogScope;
class TConnectionParams;
class TDataSession;
enum class TRotaGbak;
enum TComando : int;

// The backup module: dumps and restores of the product's databases, and the commands
// built on them. Created on the session for one task and freed after it. Operations
// return false for every failure they can name, with the reason in the log.
class TDataBackup : public TDataPadrao {
 public:
  // owner may be null; session is borrowed, null meaning the global DataSession.
  TDataBackup(const TDataModule* owner, TDataSession* session);

  // The backup configurations, filled by the schedule generation.
  TQuery QryConfigBackup{"QryConfigBackup"};
  TRowSet CdsConfigBackup{"CdsConfigBackup", &QryConfigBackup};
  // The archives made; rows are added here and written back by key.
  TQuery QrySystemBackup{"QrySystemBackup"};
  TRowSet CdsSystemBackup{"CdsSystemBackup", &QrySystemBackup};
  // The folder of the backup under way: the dump folder, then the archive's folder.
  std::string FPathBackup;
  // The schedule row the command runs for (ID_AGENDAMENTO), set by its executor; 0 when
  // the command is called without a row. ComandoExecutaBackup stamps it into the archive,
  // so that a rerun of the row replaces its own earlier archive instead of rotating it
  // into the ".old" generation.
  int FIdAgendamento = 0;
  // What the last command made or acted on, for the run's summary: the archive written,
  // the copy, the restored database. Empty when it got nowhere near it.
  std::string FAlvo;
  // How often a long dump or archive reports its bytes so far (log and service status).
  int FIntervaloProgressoMs = 10000;

  // Dumps the requested databases into a fresh dump folder, packs it into one archive,
  // records the archive in SYSTEM_BACKUP and queues the requested follow-up rows (cloud
  // upload, mail, copy). True when all of that was done; false, with the reason logged,
  // when a dump, the archive or a follow-up failed. Errors of the database layer reach
  // the caller. Flags FDados and FXml count only when exactly 1; FExterno and FEmail when
  // not 0.
  bool ComandoExecutaBackup(const std::string& FCaminho, const std::string& FArquivo, int FDados, int FXml,
                            int FExterno, const std::string& FExtCaminho, int FEmail, const std::string& FEndereco,
                            int FID_CONFIGBACKUP, bool FNuvem);

  // The follow-up commands of a made backup and the restores; each true on success.
  bool ComandoEnviaBackupEmail(int FIdBackup);
  bool ComandoEnviaBackupNuvem(int FIdBackup);
  bool ComandoEnviaBackupNuvem(const std::string& FArquivo);
  bool ComandoGeraCopiaBackup(int FIdBackup, const std::string& FExtCaminho);
  bool ComandoRestauraBackup(const std::string& FArquivoFBK, const std::string& FArquivoFDB);
  bool ComandoRestauraBackup(const std::string& FArquivoZIP, const std::string& FLocalFDB, bool FDados, bool FXml);

  // The restore drill of a recorded backup (its SYSTEM_BACKUP_VERIFICACAO row): the
  // archive must still have the SHA-256 it was made with, and each dump in it (*.FBK),
  // read from the archive, must restore with gbak into a scratch database that then opens
  // and is counted (user tables and their rows); a split set is read through 7-Zip's
  // tool (without it: RESULTADO 2). Everything it writes goes into a private
  // folder under TempDir(), removed whatever happened. The outcome fills the row, and an
  // attempt is counted before the drill starts. True when the drill passed; false, with
  // the reason logged and in the row's MENSAGEM, when it failed (RESULTADO 0), when the
  // archive is of a kind it cannot check (RESULTADO 2), or when it could not run here
  // (no room or no gbak: RESULTADO stays null, so a later tick tries again). Errors of the
  // database layer reach the caller.
  bool ComandoVerificaBackup(int FIdBackup);

  // Dumps the database FArquivoFDB (a file path, or "host:path" on a Firebird server,
  // passed to gbak as it stands) into FArquivoFBK with gbak; a database the session
  // reaches through a server is dumped through that server (GbakRoute). True when gbak ended with
  // status 0 and the dump has at least 2 bytes: the file at FArquivoFBK is then whole and
  // readable by its owner only. A file already at FArquivoFBK is removed before gbak
  // runs, so after false nothing is there. Closes the session's connections that are not
  // inside a transaction (the next statement reopens them). Never throws.
  bool GbakBackup(const std::string& FArquivoFDB, const std::string& FArquivoFBK);

  // Builds the new database FArquivoFDB from the dump FArquivoFBK with gbak. False,
  // without running gbak, when something exists at FArquivoFDB: a restore never replaces
  // a file. True when gbak ended with status 0 and the database has at least 2 bytes;
  // after false nothing is left at FArquivoFDB. A database the server of this computer
  // serves is built through the server's services manager. Never throws.
  bool GbakRestore(const std::string& FArquivoFBK, const std::string& FArquivoFDB);

 private:
  // gbak from the parameter "BackupGbakExec" or the standard places; empty, with the
  // reason logged, when there is none.
  std::string LocalGbak(const LogScope& log);
  // ISC_USER and ISC_PASSWORD for gbak: the login of the session's connection to that
  // database (the data connection unless it is the XML one), else the built-in one.
  std::vector<std::pair<std::string, std::string>> LoginGbak(const std::string& FArquivoFDB);
  void FechaConexoesLivres();
  // The parameters of the session's connection that opens that database; null when none does.
  const TConnectionParams* ConexaoDoBanco(const std::string& FArquivoFDB);
  // This computer holds the data database in its Base folder: the server of a shop.
  bool ComputadorServidor();
  // gbak's dump of a served database into parcial through the server (route Rede or
  // Servico); false with the reason logged.
  bool DumpPeloServidor(const LogScope& log, const std::string& gbak, TRotaGbak rota,
                        const TConnectionParams& conexao, const std::string& banco, AtomicFile& parcial);
  // gbak run with its output file's size reported while it works.
  bool ExecutaGbakComProgresso(const LogScope& log, ProcessRequest pedido, const std::string& saida);
  // Dumps FArquivoFDB with gbak to its stdout, which leitor reads on a thread of its own
  // (ProcessRequest::ReadStdOut) while gbak runs, through the file or a server reached
  // over TCP (never the services manager). lidos: the bytes leitor has taken so far, for
  // the progress report and the final check. True when gbak ended with status 0 and
  // leitor took at least 2 bytes; the caller judges what leitor did with them.
  bool GbakBackupFluxo(const std::string& FArquivoFDB, const std::function<void(int fd)>& leitor,
                       const std::function<std::uint64_t()>& lidos);

  // The steps of ComandoExecutaBackup, in the order it runs them (UnitBackup.Executa.cpp).
  // TExecucaoBackup is one run's arguments and what it made so far; TBancoBackup one
  // database to dump.
 private:
  struct TExecucaoBackup;
  struct TBancoBackup;
  void LogaArgumentos(const TExecucaoBackup& run);
  void DefineArquivoBackup(TExecucaoBackup& run);
  void DefinePastaBackup(TExecucaoBackup& run);
  void LimpaRestosAnteriores(const TExecucaoBackup& run);
  bool VerificaEspacoLivre(const TExecucaoBackup& run);
  std::uint64_t EspacoNecessario(const TExecucaoBackup& run);
  void VerificaBackupExistente(TExecucaoBackup& run);
  bool BackupDados(TExecucaoBackup& run);
  bool BackupXml(TExecucaoBackup& run);
  bool BackupBanco(TExecucaoBackup& run, const TBancoBackup& banco);
  TBancoBackup BancoDados();
  TBancoBackup BancoXml();
  bool GbakBanco(TExecucaoBackup& run, const TBancoBackup& banco);
  // One gbak dump of banco from caminho: into the streamed archive, or a dump file.
  bool DumpGbak(TExecucaoBackup& run, const TBancoBackup& banco, const std::string& caminho);
  bool CopiaBanco(TExecucaoBackup& run, const TBancoBackup& banco);
  bool GeraArquivoBackup(TExecucaoBackup& run);
  bool GeraArquivoZip(TExecucaoBackup& run);
  bool GeraArquivoWinRAR(TExecucaoBackup& run);
  bool PublicaArquivo(TExecucaoBackup& run);
  void LimpaPastaBackup(const TExecucaoBackup& run);
  void RegistraMarcador(const TExecucaoBackup& run);
  bool RegistraBackup(TExecucaoBackup& run);
  bool AgendaEnvioNuvem(const TExecucaoBackup& run);
  bool AgendaEnvioEmail(const TExecucaoBackup& run);
  bool AgendaCopiaBackup(const TExecucaoBackup& run);
  bool AgendaSeguimento(TComando FComando, int FIdBackup, const std::string* FExtCaminho);
  // The pending drill row of a backup just recorded, with its archive's SHA-256
  // (UnitBackup.RegistraVerificacao.cpp). FArquivo: the published ".zip"; empty when no
  // archive was made, and then nothing is written. Never fails the backup: a row that
  // cannot be written is logged and the backup goes on without its drill.
  void RegistraVerificacao(const LogScope& log, int FIdBackup, const std::string& FArquivo);
  // The SHA-256 of the archive a copy is made of, into sha; false, with the reason
  // logged, when it cannot be read or differs from the one recorded with the backup
  // (UnitBackup.Copia.cpp).
  bool VerificaSha256Origem(const LogScope& log, int FIdBackup, const std::string& arquivo, std::string& sha);

  // The steps of ComandoVerificaBackup, in the order it runs them (UnitBackup.Verifica.cpp).
 private:
  struct TVerificacao;
  bool CarregaVerificacao(TVerificacao& run);
  void RegistraTentativa(TVerificacao& run);
  bool VerificaArquivoDividido(TVerificacao& run);
  bool VerificaSha256Arquivo(TVerificacao& run);
  bool ListaDumpsArquivo(TVerificacao& run);
  bool VerificaEspacoTemporario(TVerificacao& run);
  bool CriaPastaVerificacao(TVerificacao& run);
  bool RestauraDumps(TVerificacao& run);
  bool RestauraDump(TVerificacao& run, const std::string& entrada);
  bool ExtraiDump(TVerificacao& run, const std::string& entrada, const std::string& destino);
  bool ExtraiDumpDividido(TVerificacao& run, const std::string& entrada, const std::string& destino);
  bool GbakRestauraVerificacao(TVerificacao& run, const std::string& dump, const std::string& banco);
  bool ContaBancoRestaurado(TVerificacao& run, const std::string& banco);
  void LimpaPastaVerificacao(TVerificacao& run);
  void GravaVerificacao(TVerificacao& run);

  // The streamed road of ComandoExecutaBackup (UnitBackup.Fluxo.cpp), taken by the
  // built-in ZIP of gbak dumps: each dump goes from gbak's stdout straight into the
  // archive, so no dump file is on disk and packing keeps pace with the dump. The archive
  // is staged, stamped and published as on the road through dump files.
  // Opens the archive when the road applies; false (logged) when it cannot be created.
  bool AbreArquivoEmFluxo(TExecucaoBackup& run);
  // Whether the road applies: built-in ZIP, gbak dumps, and no dump written by a
  // server's services manager (its own process writes a file on the server).
  bool DumpsEmFluxo(const TExecucaoBackup& run);
  // One gbak run into the archive's entry banco.Dump; a failed one leaves no entry.
  bool GbakEmFluxo(TExecucaoBackup& run, const TBancoBackup& banco, const std::string& caminho);
  // Completes the staged archive; false (logged) when it could not be.
  bool FechaArquivoEmFluxo(TExecucaoBackup& run);

  // The steps of the two ComandoRestauraBackup forms, in the order they run them
  // (UnitBackup.Restaura.cpp). TRestauraDump is one dump's restore into a database file,
  // TRestauraArquivo one archive's; each holds its arguments and what was done so far.
 private:
  struct TRestauraDump;
  struct TRestauraArquivo;
  bool VerificaDump(const TRestauraDump& run);
  bool VerificaBancoDestino(const TRestauraDump& run);
  bool CriaPastaBanco(const TRestauraDump& run);
  bool AfastaBancoAtual(TRestauraDump& run);
  bool ExecutaRestauracao(const TRestauraDump& run);
  bool VerificaBancoRestaurado(const TRestauraDump& run);
  void LimpaRestauracao(const TRestauraDump& run);
  bool FalhaRestauracao(const TRestauraDump& run);
  void DevolveBancoAnterior(const TRestauraDump& run);
  bool VerificaArquivoZip(const TRestauraArquivo& run);
  bool VerificaPastaDestino(const TRestauraArquivo& run);
  bool DescompactaArquivo(const TRestauraArquivo& run);
  bool DescompactaArquivoInterno(const TRestauraArquivo& run, const std::string& interno);
  bool RestauraBancoDoArquivo(const TRestauraArquivo& run, const std::string& banco, bool pedido);
  bool ExtraiRestauracao(const TRestauraArquivo& run, const std::string& arquivo, bool autoDelete, bool externo,
                         std::vector<std::string>& lista);
  // Where a restore may write: the Base folder and the folders of "BackupRestauraPastas".
  bool LocalRestauracaoPermitido(const std::string& caminho);
  // The most bytes one extraction of a restore may write ("BackupRestauraLimiteMB").
  unsigned long long LimiteRestauracao();
};
