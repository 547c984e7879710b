#pragma once

#include <string>
#include <vector>

#include "common/DateTime.h"
#include "session/TPessoa.h"
#include "session/UnitPadrao.Data.h"

class LogScope;
class TDataOperacao;
class TDataSession;
class TMesFechamento;

// An archive a closing made: its file name and its path.
struct TArquivoFechamento {
  std::string Nome;
  std::string Caminho;
};

// The shop's monthly closing for its accountant: the month's NFe and NFCe XML files
// exported by status into group folders, one ZIP archive per group, the closing recorded
// (SISTEMA_FECHAMENTO and its files) and mailed to the company and its accountant. Logs
// under "DataSuporte". Created on the session for one command and freed after it.
//
// The month folder is the program folder's "Temp/" + yyyyMM + "/"; it is emptied before
// the month is exported again. Errors of the fiscal module and of the database are not
// caught here: they reach the caller, as does a failed send of the mail.
class TDataSuporte : public TDataPadrao {
 public:
  // owner may be null; session is borrowed, null meaning the global DataSession.
  TDataSuporte(const TDataModule* owner, TDataSession* session);
  ~TDataSuporte() override;

  // FMes: the month to close, its digits read as MM then yyyy ("02/2024" or "022024");
  // empty closes the previous month. With FEnviarEmail a one-time row is queued that mails
  // the closing. False when a step failed; the month's marker "EXECFECHAMENTOMENSAL" +
  // yyyyMM is then not written. A month text without a month in it raises
  // std::invalid_argument.
  bool ComandoExecutaFechamentoMensal(const std::string& FMes, bool FEnviarEmail);
  // Mails the archives of the closing FIdFechamento to the company (first address as
  // recipient, the others as copies) and to its accountant (copies). False when the
  // closing does not exist or the message was not sent.
  bool ComandoEnviaEmailFechamentoMensal(int FIdFechamento);

  // Export the period's authorised NFe (NF_STATUS 100, 150), or its NFCe by status and its
  // confirmed number voidings, into the group folders of FDataIni's month, pack each group
  // into its archive (added to FArquivos) and write the marker "NFE" / "NFCE" + yyyyMM.
  // True also when the period has no document (then nothing is packed or marked). False
  // when a component cannot be configured, a folder cannot be made, or the archiver
  // cannot start or ends with a non-zero status.
  bool GeraFechamentoNFe(TDateTime FDataIni, TDateTime FDataFin);
  bool GeraFechamentoNFCe(TDateTime FDataIni, TDateTime FDataFin);
  // The printable documents of the period: nothing is produced. Always true.
  bool GeraFechamentoPDF(TDateTime FDataIni, TDateTime FDataFin);

  // The archives made since the closing began.
  std::vector<TArquivoFechamento> FArquivos;
  // The archiver (TDataAuxiliar::CaminhoExecWinRAR); looked up by the first export
  // that needs it when empty.
  std::string FExecWinRAR;

 private:
  enum class TCompactacao { Arquivo, SemArquivo, Falha };

  // The company (person 1) and its accountant (CONTABILIDADE), with their log lines.
  void DadosEmpresaContador(const LogScope& log, TPessoa& FEmpresa, TPessoa& FContador);
  // Removes the month folder with all it holds and makes it again, empty.
  bool PreparaPastaMes(const LogScope& log, const std::string& FPasta);
  // Writes the stored XML of the identifier to the group folder under the name (made
  // when missing), and its PDF when asked. False only when the folder cannot be made.
  bool ExportaXML(const LogScope& log, TDataOperacao& FOperacao, const std::string& FIdArquivo,
                  const std::string& FPastaGrupo, const std::string& FNome, bool FPDF);
  // Packs the group folder into the archive (named without ".zip") with the archiver.
  TCompactacao CompactaGrupo(const LogScope& log, const std::string& FPastaGrupo, const std::string& FArquivo);
  // The closing's rows and then the month's marker, in one transaction; the identifier.
  int RegistraFechamento(const LogScope& log, const TMesFechamento& FMes);
  bool AgendaEnvioEmail(int FIdFechamento);
  void RegistraMarcador(const std::string& FMarcador);
  std::string ExecWinRAR();
};
