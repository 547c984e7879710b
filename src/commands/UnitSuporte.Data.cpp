// The monthly closing's shared steps: the people it is for, the XML files it exports and
// its markers.
#include "commands/UnitSuporte.Data.h"

#include <filesystem>

#include "commands/UnitOperacao.Data.h"
#include "runtime/LogLines.h"
#include "session/UnitAuxiliar.Data.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Parametro.Data.h"

// Logs under the name DataSuporte. The owner and session go to the base class.
TDataSuporte::TDataSuporte(const TDataModule* owner, TDataSession* session)
    : TDataPadrao("DataSuporte", owner, session) {}

TDataSuporte::~TDataSuporte() = default;

namespace {

void LogaEmails(const LogScope& log, const TPessoa& pessoa) {
  // Counting starts at 0, so the first address logs as Email 0.
  for (std::size_t i = 0; i < pessoa.Emails.size(); ++i)
    log.Value(std::string("Email ").append(std::to_string(i)), pessoa.Emails[i]);
}

}  // namespace

void TDataSuporte::DadosEmpresaContador(const LogScope& log, TPessoa& FEmpresa, TPessoa& FContador) {
  TDataSession& sessao = Sessao();
  log.Prepara("Dados da empresa");
  // The company is always person 1.
  sessao.Aux().PessoaFromId(1, FEmpresa);
  log.Value("Emitente", std::to_string(FEmpresa.Id) + " - " + FEmpresa.Nome);
  LogaEmails(log, FEmpresa);
  log.Prepara("Dados do contador");
  const auto contabilidade =
      SelectSQL(sessao.ConDADOS, "SELECT ID_PESSOA FROM CONTABILIDADE WHERE ID_CONTRIBUINTE = 1;");
  if (contabilidade->IsEmpty()) return;
  sessao.Aux().PessoaFromId(contabilidade->Field(0).AsInteger(), FContador);
  if (FContador.Id <= 0) return;
  log.Value("Contador", std::to_string(FContador.Id) + " - " + FContador.Nome);
  LogaEmails(log, FContador);
}

bool TDataSuporte::ExportaXML(const LogScope& log, TDataOperacao& FOperacao, const std::string& FIdArquivo,
                              const std::string& FPastaGrupo, const std::string& FNome, bool FPDF) {
  std::error_code ec;
  // Any error stays in ec. The directory check that follows decides the result.
  std::filesystem::create_directories(FPastaGrupo, ec);
  if (!std::filesystem::is_directory(FPastaGrupo, ec)) {
    log.Line("-Não foi possível criar o diretório;");
    log.Value("Diretório", FPastaGrupo);
    return false;
  }
  const std::string xml = FOperacao.ChaveToArquivoXML(FIdArquivo, FPastaGrupo + FNome);
  // A key with no stored XML is logged but still returns true, so one missing document does not
  // stop the group.
  if (xml.empty()) {
    log.Line("-Arquivo xml não encontrado;");
    return true;
  }
  // The PDF goes beside the XML just written. Its result is not checked.
  if (FPDF) FOperacao.ArquivoXMLToArquivoPDF(xml, "");
  return true;
}

bool TDataSuporte::GeraFechamentoPDF(TDateTime FDataIni, TDateTime FDataFin) {
  LogScope log(Name(), "GeraFechamentoPDF");
  log.Value("FDataIni", FormatData(FDataIni));
  log.Value("FDataFin", FormatData(FDataFin));
  // Only logs the period.
  return true;
}

void TDataSuporte::RegistraMarcador(const std::string& FMarcador) {
  UpdateSQL(Sessao().ConDADOS, "INSERT INTO SISTEMA_REGISTRO (REGISTRO) VALUES (:REGISTRO);", {FMarcador});
}

std::string TDataSuporte::ExecWinRAR() {
  // Looked up once and kept in FExecWinRAR for later exports.
  if (FExecWinRAR.empty()) FExecWinRAR = Sessao().Aux().CaminhoExecWinRAR();
  return FExecWinRAR;
}
