// The month's authorised NFe (model 55) for the accountant: one XML file per invoice in the
// group folder "yyyyMM NFe Autorizadas", packed into the archive of the same name.
#include "commands/MesFechamento.h"
#include "commands/UnitOperacao.Data.h"
#include "commands/UnitSuporte.Data.h"
#include "common/ChaveAcesso.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Parametro.Data.h"

namespace {

const char* const GrupoNFe = "NFe Autorizadas";

}  // namespace

bool TDataSuporte::GeraFechamentoNFe(TDateTime FDataIni, TDateTime FDataFin) {
  LogScope log(Name(), "GeraFechamentoNFe");
  log.Value("FDataIni", FormatData(FDataIni));
  log.Value("FDataFin", FormatData(FDataFin));
  TDataSession& sessao = Sessao();
  const TMesFechamento mes = TMesFechamento::DoDia(FDataIni);

  log.Prepara("Componentes");
  TDataOperacao operacao(this, &sessao);
  if (!operacao.ConfiguraNFe(0, 1)) {
    log.Line("-Não foi possível configurar o componente de NFe;");
    return false;
  }
  if (!operacao.ConfiguraDANFe()) {
    log.Line("-Não foi possível configurar o componente do DANFE;");
    return false;
  }

  log.Executa("Consulta de registro(s)");
  const auto nfe = SelectSQL(sessao.ConDADOS,
                             "SELECT * FROM NFE WHERE CAST(DATAHORA AS DATE) BETWEEN :DATAINI AND :DATAFIN "
                             "AND NF_STATUS IN (100,150) ORDER BY DATAHORA;",
                             {TValue::FromDateTime(DateOf(FDataIni)), TValue::FromDateTime(DateOf(FDataFin))});
  if (nfe->IsEmpty()) {
    log.Line("-Nenhum registro encontrado;");
    return true;
  }

  log.Executa("Geração de arquivo(s) com situação = Autorizada(s)");
  const bool pdf = sessao.Parametros().Parametro("MensalDANFe", 1).AsInteger() == 1;
  const std::string pasta = mes.PastaGrupo(GrupoNFe);
  for (nfe->First(); !nfe->Eof(); nfe->Next()) {
    if (!DocumentoAutorizado(nfe->FieldByName("NF_STATUS").AsInteger())) continue;
    const std::string chave = nfe->FieldByName("CHAVE").AsString();
    log.Value("Chave de acesso", chave);
    // The key becomes a file name: anything but 44 digits could name another place.
    if (!ChaveAcessoValida(chave)) {
      log.Line("-Chave de acesso inválida;");
      continue;
    }
    if (!ExportaXML(log, operacao, chave, pasta, chave + "-NFe.xml", pdf)) return false;
  }

  log.Executa("Compactação dos arquivo(s) gerado(s)");
  switch (CompactaGrupo(log, pasta, mes.ArquivoGrupo(GrupoNFe))) {
    case TCompactacao::Falha:
      return false;
    case TCompactacao::SemArquivo:
      log.Line("-Arquivo zip não encontrado;");
      break;
    case TCompactacao::Arquivo:
      break;
  }
  log.Registra("Execução");
  RegistraMarcador(std::string("NFE").append(mes.AnoMes()));
  log.Result("Sim");
  return true;
}
