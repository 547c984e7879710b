#pragma once

#include <string>
#include <vector>

#include "platform/RestEventClient.h"
#include "session/UnitPadrao.Data.h"

class LogScope;
class TDataSession;

// The upload of a backup's data dump to the maker's cloud backup server, one volume per
// call: the first call (given the backup archive) extracts DADOS.FBK, packs it anew and
// splits it into volumes of "BackupNuvemTamanho" MiB, then sends the last volume as part
// 0; later calls (given a numbered volume) send that one. Each accepted part that has a
// successor queues the schedule row that sends it. Created on the session for one
// upload and freed after it.
class TDataTirselBackupRDW : public TDataPadrao {
 public:
  // owner may be null; session is borrowed, null meaning the global DataSession.
  TDataTirselBackupRDW(const TDataModule* owner, TDataSession* session);

  // The REST client and the server event group it calls.
  TRestEventClient RESTClientPooler;
  const std::string EventosBackup = "TDataServerMethods.EventosBackup";

  // Sends one part: FFile is the backup archive (part 0, after the split) or a volume
  // "<name>P.zNN". True when the server answered Result = true and, when a next part
  // exists, its schedule row was registered; the volume folder is deleted after the last
  // part. False, with the reason logged, otherwise; files a retry needs are kept. Never
  // throws.
  bool EnviaBackupNuvemParticionado(const std::string& FFile);

  // Reads the server's address, login, scheme and date-time unit from the parameters
  // ("TirselBackupRdwHost", "TirselBackupRdwPorta", "TirselBackupRdwUsuario",
  // "TirselBackupRdwSenha", "TirselBackupRdwHttps", "TirselBackupRdwDataHora") into
  // RESTClientPooler.
  void ConfigClientREST();

  // The steps of EnviaBackupNuvemParticionado, in the order it runs them. TEnvioParte is
  // one call's part: its event parameters by name and the server's verdict.
 private:
  struct TEnvioParte;
  bool VerificaOrigem(const TEnvioParte& envio);
  void PreparaParametros(TEnvioParte& envio);
  bool PreparaVolumes(TEnvioParte& envio);
  bool VerificaVolume(TEnvioParte& envio);
  void LogaRequisicao(const TEnvioParte& envio);
  TRdwResposta EnviaRequisicao(std::vector<TRdwParam>& params);
  bool VerificaResposta(TEnvioParte& envio, const TRdwResposta& resposta);
  bool AgendaProximaParte(const TEnvioParte& envio);
  void RemovePastaVolumes(const TEnvioParte& envio);

  // Part 0's preparation (UnitTirsel.Backup.RDW.Volumes.cpp): the backup archive FArquivo
  // becomes volumes of "BackupNuvemTamanho" MiB in a temporary folder, and FUltimoVolume
  // the split archive "<name>P.zip", sent as part 0. False with the reason logged;
  // raises when the archive cannot be read or packing fails. TVolumes holds the paths of
  // the steps.
  struct TVolumes;
  bool DivideBackup(const LogScope& log, const std::string& FArquivo, std::string& FUltimoVolume);
  bool CopiaDump(const LogScope& log, const std::string& FArquivo, TVolumes& volumes);
  bool ExtraiDump(const LogScope& log, const std::string& FArquivo, TVolumes& volumes);
  bool EmpacotaDump(const LogScope& log, TVolumes& volumes);
  void LogaNovoPacote(const LogScope& log, const TVolumes& volumes);
  bool PacoteCriado(const LogScope& log, const TVolumes& volumes);
  bool CopiaPacote(const LogScope& log, TVolumes& volumes);
  bool DivideEmVolumes(const LogScope& log, TVolumes& volumes);
};
