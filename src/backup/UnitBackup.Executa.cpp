// The backup command: dumps, archive, record and follow-up rows of one backup row.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <utility>

#include "archive/RarCommand.h"
#include "platform/SystemdNotify.h"
#include "archive/ZipArchiveWriter.h"
#include "archive/ZipStreamWriter.h"
#include "backup/BackupArchive.h"
#include "backup/BackupFolder.h"
#include "backup/BackupNames.h"
#include "backup/DatabaseCopy.h"
#include "backup/DumpFolder.h"
#include "backup/GbakTool.h"
#include "backup/UnitBackup.Data.h"
#include "backup/UnitBackup.Execucao.h"
#include "common/Clock.h"
#include "common/NomeArquivoSeguro.h"
#include "common/Paths.h"
#include "common/TextHelpers.h"
#include "platform/ProcessRunner.h"
#include "runtime/Folders.h"
#include "runtime/LogLines.h"
#include "schedule/UnitTarefa.Agendamento.Data.h"
#include "session/UnitAuxiliar.Data.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Empresa.Data.h"
#include "session/UnitSession.Equipamento.Data.h"
#include "session/UnitSession.Parametro.Data.h"
#include "session/db/EDatabaseError.h"

namespace fs = std::filesystem;

namespace {

// A large archive must not look hung: its bytes so far, in the log and the service status.
void ReportaProgressoArquivo(const LogScope& log, std::uint64_t bytes) {
  log.Value("Progresso do arquivo ZIP", static_cast<std::int64_t>(bytes));
  NotifyStatus(std::string("Arquivo ZIP em andamento: ") + std::to_string(bytes) + " bytes gravados");
}

// What an archiver has written so far into the dump folder: every file there, in any
// folder of its own, but the run's dumps.
std::uint64_t BytesNovosNaPasta(const std::string& pasta, const std::vector<std::string>& dumps) {
  std::uint64_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(pasta, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code tipo;
    if (!it->is_regular_file(tipo) || std::find(dumps.begin(), dumps.end(), it->path().string()) != dumps.end())
      continue;
    const std::uintmax_t tamanho = it->file_size(tipo);
    if (!tipo) total += tamanho;
  }
  return total;
}

// The path the connection opens: read before its first statement, the parameters are
// set the way that statement would set them.
std::string CaminhoBanco(TConnection& conexao) {
  if (conexao.Params().Value("Database").empty() && !conexao.Connected() && conexao.BeforeConnect)
    conexao.BeforeConnect(conexao);
  return conexao.Params().Value("Database");
}

}  // namespace

bool TDataBackup::ComandoExecutaBackup(const std::string& FCaminho, const std::string& FArquivo, int FDados, int FXml,
                                       int FExterno, const std::string& FExtCaminho, int FEmail,
                                       const std::string& FEndereco, int FID_CONFIGBACKUP, bool FNuvem) {
  LogScope log(Name(), "ComandoExecutaBackup");
  TExecucaoBackup run(log, FCaminho, FArquivo, FDados, FXml, FExterno, FExtCaminho, FEmail, FEndereco, FID_CONFIGBACKUP,
                      FNuvem);
  try {
    LogaArgumentos(run);
    if (!GetSessao()) return false;
    DefineArquivoBackup(run);      // blank: the moment; always fit to be one path component
    DefinePastaBackup(run);        // the caller's folder or the dated default, created
    LimpaRestosAnteriores(run);    // what a crashed run of ours left there
    if (!VerificaEspacoLivre(run)) {
      run.Pasta.RemoveIfEmpty();  // refused before writing: the tree stays as it was
      return false;
    }
    VerificaBackupExistente(run);  // the rotation waits until the new archive is complete
    if (!AbreArquivoEmFluxo(run) || !BackupDados(run) || !BackupXml(run)) {
      run.Fluxo.reset();          // a streamed archive left incomplete goes with its temporary file
      run.Pasta.RemoveIfEmpty();  // a dump that never started leaves no empty folder behind
      return false;
    }
    if (!GeraArquivoBackup(run)) return false;  // on failure dump files stay for a retry
    LimpaPastaBackup(run);                      // only what this run wrote
    RegistraMarcador(run);
    if (!RegistraBackup(run)) return false;
    RegistraVerificacao(run.Log, run.IdBackup, run.Arquivado ? FAlvo : std::string());  // its drill, pending
    if (!AgendaEnvioNuvem(run)) return false;
    if (!AgendaEnvioEmail(run)) return false;
    if (!AgendaCopiaBackup(run)) return false;
    log.Result("Sim");
    return true;
  } catch (const EDatabaseError&) {
    throw;  // the executor of the row logs it and counts the attempt
  } catch (const std::exception& e) {
    log.Error(e.what());
    return false;
  }
}

void TDataBackup::LogaArgumentos(const TExecucaoBackup& run) {
  run.Log.Value("FCaminho", run.Caminho);
  run.Log.Value("FArquivo", run.Arquivo);
  run.Log.Value("FDados", IntToSimNao(run.Dados));
  run.Log.Value("FXml", IntToSimNao(run.Xml));
  run.Log.Value("FExterno", IntToSimNao(run.Externo));
  run.Log.Value("FExtCaminho", run.ExtCaminho);
  run.Log.Value("FEmail", run.Email);
  run.Log.Value("FEndereco", run.Endereco);
  run.Log.Value("FID_CONFIGBACKUP", run.IdConfigBackup);
  run.Log.Value("FNuvem", run.Nuvem);
}

void TDataBackup::DefineArquivoBackup(TExecucaoBackup& run) {
  run.Log.Verifica("Arquivo do backup");
  if (TrimBlanks(run.Arquivo).empty()) {
    run.Arquivo = FormatDateTime("yyyyMMddhhmmss", Now());
    run.Log.Value("Arquivo", run.Arquivo);
    return;
  }
  // The name comes from a row; it must not climb out of the backup folder.
  const std::string seguro = NomeArquivoSeguro(run.Arquivo);
  if (seguro != run.Arquivo) run.Log.Value("Arquivo", seguro);
  run.Arquivo = seguro;
}

void TDataBackup::DefinePastaBackup(TExecucaoBackup& run) {
  run.Log.Verifica("Caminho do backup");
  if (!TrimBlanks(run.Caminho).empty()) {
    FPathBackup = WithDelim(run.Caminho) + run.Arquivo;
  } else {
    // The retention prunes the same folder (PastaBackupDatada), so both read one rule.
    FPathBackup = PastaBackupDatada(Sessao()) + FormatDateTime("yyyy/MM/dd/", Now()) + run.Arquivo + "/";
  }
  run.Log.Value("Caminho", FPathBackup);
  run.Pasta = DumpFolder(FPathBackup);
  // The run goes on: each dump into the missing folder then fails with its own line.
  if (!run.Pasta.Create()) run.Log.Line("-Não foi possível criar o diretório;");
}

void TDataBackup::LimpaRestosAnteriores(const TExecucaoBackup& run) {
  // Left in place, they would make every later run of this name refuse the folder.
  for (const std::string& resto : run.Pasta.RemoveLeftovers())
    run.Log.Value("Removido resto de execução interrompida", resto);
}

void TDataBackup::VerificaBackupExistente(TExecucaoBackup& run) {
  run.Log.Verifica("Backup existente");
  // Only a name the caller chose repeats (the weekday's); the dated ones carry the second.
  run.Rotaciona = !TrimBlanks(run.Caminho).empty();
  // A row is rerun until it is stamped done: its archive must be told from last week's.
  if (FIdAgendamento != 0)
    run.Identidade = "TirselSvcBackup ID_AGENDAMENTO=" + std::to_string(FIdAgendamento) +
                     " DADOS=" + CaminhoBanco(Sessao().ConDADOS);
}

TDataBackup::TBancoBackup TDataBackup::BancoDados() {
  TDataSession& sessao = Sessao();
  return {"DADOS",
          sessao.ConDADOS,
          CaminhoBanco(sessao.ConDADOS),
          "DADOS.FBK",
          "-Não foi possível gerar o backup dos dados. ",
          "-Não foi possível copiar o arquivo dos dados. "};
}

TDataBackup::TBancoBackup TDataBackup::BancoXml() {
  TDataSession& sessao = Sessao();
  return {"XML",
          sessao.ConXML,
          XmlDatabasePath(CaminhoBanco(sessao.ConXML)),
          "XML.FBK",
          "-Não foi possível gerar o backup dos arquivos XML. ",
          "-Não foi possível copiar os arquivos XML. "};
}

bool TDataBackup::BackupDados(TExecucaoBackup& run) {
  run.Log.Prepara("Backup DADOS");
  if (run.Dados != 1) return true;
  const TBancoBackup banco = BancoDados();
  run.Log.Value("Arquivo DADOS", banco.Caminho);
  return BackupBanco(run, banco);
}

bool TDataBackup::BackupXml(TExecucaoBackup& run) {
  run.Log.Prepara("Backup XML");
  if (run.Xml != 1) return true;
  const TBancoBackup banco = BancoXml();
  run.Log.Value("Arquivo XML", banco.Caminho);
  return BackupBanco(run, banco);
}

bool TDataBackup::BackupBanco(TExecucaoBackup& run, const TBancoBackup& banco) {
  switch (Sessao().Parametros().Parametro("BackupGbak", 1).AsInteger()) {
    case 1:
      run.Log.Line("-BackupGbak = 1;");
      return GbakBanco(run, banco);
    case 2:
      run.Log.Line("-BackupGbak = 2;");
      return CopiaBanco(run, banco);
    default:
      return true;  // the operator asked for no dump
  }
}

bool TDataBackup::GbakBanco(TExecucaoBackup& run, const TBancoBackup& banco) {
  if (!DumpGbak(run, banco, banco.Caminho)) {
    if (run.FalhaFluxo) return false;  // another attempt would meet the same archive
    run.Log.Line(banco.FalhaGbak + run.Dump() + fs::path(banco.Caminho).filename().string() + ";");
    // A server's path may also be a file of this computer, which gbak reads directly.
    const std::string local = LocalDatabasePath(banco.Caminho);
    if (local.empty()) return false;
    run.Log.Line("-Tentativa de arquivo local;");
    run.Log.Value(std::string("Arquivo ") + banco.Rotulo, local);
    if (!DumpGbak(run, banco, local)) return false;
  }
  return true;
}

bool TDataBackup::DumpGbak(TExecucaoBackup& run, const TBancoBackup& banco, const std::string& caminho) {
  if (run.Fluxo) return GbakEmFluxo(run, banco, caminho);
  const std::string dump = run.Dump() + banco.Dump;
  if (!GbakBackup(caminho, dump)) return false;
  run.Pasta.Add(dump);
  return true;
}

bool TDataBackup::CopiaBanco(TExecucaoBackup& run, const TBancoBackup& banco) {
  const std::string local = LocalDatabasePath(banco.Caminho);
  const std::string origem = local.empty() ? banco.Caminho : local;
  run.Log.Value(std::string("Arquivo ") + banco.Rotulo, origem);
  const std::string destino = run.Dump() + fs::path(origem).filename().string();
  const std::string gbak =
      Sessao().Parametros().Parametro("BackupGbakExec", GbakStandardPlaces().front()).AsString();
  std::string erro;
  if (!CopyLiveDatabase(banco.Conexao, origem, destino, FindNbackup(gbak), LoginGbak(banco.Caminho), erro)) {
    run.Log.Error(erro);
    run.Log.Line(banco.FalhaCopia + destino + ";");
    return false;
  }
  run.Pasta.Add(destino);
  return true;
}

bool TDataBackup::GeraArquivoBackup(TExecucaoBackup& run) {
  run.Log.Prepara("Arquivo(s) ZIP");
  const TValue tipo = Sessao().Parametros().Parametro("BackupTpZip", 1);
  run.Log.Value("BackupTpZip", tipo.AsString());
  switch (tipo.AsInteger()) {
    case 1:
      return (run.Fluxo ? FechaArquivoEmFluxo(run) : GeraArquivoZip(run)) && PublicaArquivo(run);
    case 2:
      return GeraArquivoWinRAR(run) && PublicaArquivo(run);
    default:
      return true;  // no archive: the dumps stay where they are
  }
}

bool TDataBackup::GeraArquivoZip(TExecucaoBackup& run) {
  FPathBackup = run.Dump();
  const BackupArchive archive = run.Archive();
  archive.DiscardStaged();
  ZipOptions options;
  options.Level = 6;
  options.ProgressEveryMs = FIntervaloProgressoMs;
  options.Progress = [&run](std::uint64_t bytes) { ReportaProgressoArquivo(run.Log, bytes); };
  std::string erro;
  if (!WriteZipArchive(archive.StagedPath(), run.Pasta.Files(), erro, options)) {
    run.Log.Line("-Não foi possível gerar o arquivo ZIP. " + archive.Path() + ";");
    run.Log.Error(erro);
    return false;
  }
  return true;
}

bool TDataBackup::GeraArquivoWinRAR(TExecucaoBackup& run) {
  const std::string programa = Sessao().Aux().CaminhoExecWinRAR();
  const std::string tamanho = Sessao().Parametros().Parametro("BackupAnexoTamanho", 25000).AsString();
  const std::string argumentos =
      "a -inul -ep -df -afzip -v" + tamanho + "k \"" + run.Dump() + run.Arquivo + "\" \"" + run.Dump() + "\"";
  run.Log.Value("Argumentos WinRAR", argumentos);
  const BackupArchive archive = run.Archive();
  archive.DiscardStaged();
  // The tool packs, then deletes (-df), everything in the folder: it must hold nothing
  // but this run's dumps.
  if (const std::string alheio = run.Pasta.Foreign(); !alheio.empty()) {
    run.Log.Value("Arquivo de outra origem na pasta do backup", alheio);
    run.Log.Line("-Erro ao executar comando no WinRAR;");
    return false;
  }

  ProcessRequest pedido;
  pedido.Program = programa;
  pedido.Arguments = SplitArguments(argumentos);
  pedido.ProgressEveryMs = FIntervaloProgressoMs;
  pedido.Progress = [&run] { ReportaProgressoArquivo(run.Log, BytesNovosNaPasta(run.Dump(), run.Pasta.Files())); };
  const ProcessResult resultado = RunProcess(pedido);
  if (!resultado.Succeeded()) {
    if (!resultado.Started)
      run.Log.Error(resultado.Error);
    else if (resultado.Signal != 0)
      run.Log.Value("WinRAR interrompido pelo sinal", resultado.Signal);
    else
      run.Log.Value("WinRAR terminou com o código de saída", resultado.ExitCode);
    run.Log.Line("-Erro ao executar comando no WinRAR;");
    return false;
  }
  return true;
}

bool TDataBackup::PublicaArquivo(TExecucaoBackup& run) {
  const BackupArchive archive = run.Archive();
  std::string erro;
  if (!archive.Stamp(erro) || !archive.Publish(run.Log, erro)) {
    run.Log.Line("-Não foi possível gravar o arquivo. " + archive.Path() + ";");
    run.Log.Error(erro);
    return false;
  }
  run.Arquivado = true;
  FPathBackup = run.PastaArquivo();
  run.Arquivo += ".zip";
  run.Log.Value("Local", FPathBackup + run.Arquivo);
  FAlvo = FPathBackup + run.Arquivo;
  return true;
}

void TDataBackup::LimpaPastaBackup(const TExecucaoBackup& run) {
  // Without an archive the dumps are the backup, and they stay.
  if (run.Arquivado) run.Pasta.RemoveOwn();
}

void TDataBackup::RegistraMarcador(const TExecucaoBackup& run) {
  run.Log.Registra("Execução do backup");
  UpdateSQL(Sessao().ConDADOS,
            "INSERT INTO SISTEMA_REGISTRO (REGISTRO) VALUES (" + QuotedStr(BackupMarker(run.IdConfigBackup)) + ");");
}

bool TDataBackup::RegistraBackup(TExecucaoBackup& run) {
  TDataSession& sessao = Sessao();
  if (!SelectSQL(CdsSystemBackup, QrySystemBackup, "SELECT * FROM SYSTEM_BACKUP WHERE ID_BACKUP = -1;")) return false;
  run.IdBackup = static_cast<int>(NovoID(sessao.ConDADOS, "GEN_ID_BACKUP"));
  CdsSystemBackup.Append();
  CdsSystemBackup.FieldByName("ID_BACKUP").SetAsInteger(run.IdBackup);
  CdsSystemBackup.FieldByName("PATH").SetAsString(WithDelim(FPathBackup) + run.Arquivo);
  CdsSystemBackup.FieldByName("CHECK_BASE").SetAsInteger(1);
  CdsSystemBackup.FieldByName("DATAHORA").SetAsDateTime(Now());
  CdsSystemBackup.Post();
  return sessao.GravaAtualizacoes(CdsSystemBackup);
}

bool TDataBackup::AgendaEnvioNuvem(const TExecucaoBackup& run) {
  run.Log.Verifica("Agendamento para envio à nuvem");
  // A backup that holds the XML database is never uploaded.
  if (!run.Nuvem || run.Xml != 0) return true;
  run.Log.Registra("Agendamento para envio à nuvem");
  return AgendaSeguimento(cmdBackupEnviarNuvem, run.IdBackup, nullptr);
}

bool TDataBackup::AgendaEnvioEmail(const TExecucaoBackup& run) {
  run.Log.Verifica("Agendamento para envio por email");
  if (run.Email == 0) return true;
  run.Log.Registra("Agendamento para envio por email");
  return AgendaSeguimento(cmdBackupEnviarEmail, run.IdBackup, nullptr);
}

bool TDataBackup::AgendaCopiaBackup(const TExecucaoBackup& run) {
  run.Log.Verifica("Agendamento para geração de cópia do backup gerado");
  if (run.Externo == 0) return true;
  run.Log.Registra("Agendamento para geração de cópia do backup gerado");
  return AgendaSeguimento(cmdBackupGerarCopia, run.IdBackup, &run.ExtCaminho);
}

bool TDataBackup::AgendaSeguimento(TComando FComando, int FIdBackup, const std::string* FExtCaminho) {
  TDataSession& sessao = Sessao();
  TDataAgendamento tarefa(this, &sessao);
  int idAgendamento = 0;
  return tarefa.RegistraAgendamento(idAgendamento, sessao.Equipamento().EquiptoPC.IdEquipamento, ttaBackup, tagUnico,
                                    FComando, Now(), 0) &&
         tarefa.RegistraAgendamentoParametroInteger(idAgendamento, "ID_BACKUP", FIdBackup) &&
         (!FExtCaminho || tarefa.RegistraAgendamentoParametroString(idAgendamento, "EXTCAMINHO", *FExtCaminho));
}
