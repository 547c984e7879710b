// The month's NFCe (model 65) for the accountant: each consumer invoice's XML in the group
// folder of its status, the confirmed number voidings of the month by their event date,
// and one archive per group folder.
#include <filesystem>

#include "commands/MesFechamento.h"
#include "commands/UnitOperacao.Data.h"
#include "commands/UnitSuporte.Data.h"
#include "common/ChaveAcesso.h"
#include "common/TextHelpers.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Parametro.Data.h"

namespace {

const char* const GrupoAutorizadas = "NFCe Autorizadas";
const char* const GrupoCanceladas = "NFCe Canceladas";
const char* const GrupoInutilizadasOperacao = "NFCe Inutilizadas (Data da operação)";
const char* const GrupoInutilizadasEvento = "NFCe Inutilizadas (Data do evento)";

// The groups in the order they are packed, with the word their compaction line names.
struct TGrupo {
  const char* Nome;
  const char* Rotulo;
};
const TGrupo Grupos[] = {{GrupoAutorizadas, "Autorizadas"},
                         {GrupoCanceladas, "Canceladas"},
                         {GrupoInutilizadasOperacao, "Inutilizadas (Data da operação)"},
                         {GrupoInutilizadasEvento, "Inutilizadas (Data do evento)"}};

}  // namespace

bool TDataSuporte::GeraFechamentoNFCe(TDateTime FDataIni, TDateTime FDataFin) {
  LogScope log(Name(), "GeraFechamentoNFCe");
  log.Value("FDataIni", FormatData(FDataIni));
  log.Value("FDataFin", FormatData(FDataFin));
  TDataSession& sessao = Sessao();
  const TMesFechamento mes = TMesFechamento::DoDia(FDataIni);

  log.Prepara("Componentes");
  TDataOperacao operacao(this, &sessao);
  if (!operacao.ConfiguraNFCe(0)) {
    log.Line("-Não foi possível configurar o componente de NFCe;");
    return false;
  }
  if (!operacao.ConfiguraDANFCe()) {
    log.Line("-Não foi possível configurar o componente do DANFCE;");
    return false;
  }

  const std::vector<TValue> periodo{TValue::FromDateTime(DateOf(FDataIni)), TValue::FromDateTime(DateOf(FDataFin))};
  const auto nfce = SelectSQL(sessao.ConDADOS,
                              "SELECT * FROM NFCE WHERE CAST(DATAHORA AS DATE) BETWEEN :DATAINI AND :DATAFIN "
                              "ORDER BY NUMERO;",
                              periodo);
  const auto eventos = SelectSQL(sessao.ConDADOS,
                                 "SELECT * FROM NFCE_EVENTO WHERE (CAST(DATAHORA AS DATE) BETWEEN :DATAINI AND "
                                 ":DATAFIN) AND (TP_EVENTO = :TP_EVENTO) ORDER BY DATAHORA;",
                                 {periodo[0], periodo[1], TValue("102")});
  if (nfce->IsEmpty() && eventos->IsEmpty()) {
    log.Line("-Nenhum registro encontrado;");
    return true;
  }

  log.Executa("Preparação do(s) arquivo(s) processado(s)");
  const bool pdf = sessao.Parametros().Parametro("MensalDANFCe", 1).AsInteger() == 1;
  for (nfce->First(); !nfce->Eof(); nfce->Next()) {
    const int status = nfce->FieldByName("ID_STATUSNFCE").AsInteger();
    const std::string chave = nfce->FieldByName("CHAVE").AsString();
    // Cancelled and voided documents are stored under their event's file identifier.
    const std::string id = operacao.IdArquivoFromNFCe(nfce->FieldByName("ID_NFCE").AsInteger());
    std::string linha = "-Nº = ";
    linha.append(nfce->FieldByName("NUMERO").AsString())
        .append("; -Situação = ")
        .append(std::to_string(status))
        .append("; -Chave = ")
        .append(id)
        .append(";");
    log.Line(linha);
    if (!DocumentoProcessado(status)) {
      log.Line("-Não processado;");
      continue;
    }
    // The identifier becomes a file name: a key must be 44 digits, an event's file
    // identifier letters and digits.
    if (id == chave ? !ChaveAcessoValida(id) : !IdArquivoValido(id)) {
      log.Line("-Identificador do arquivo inválido;");
      continue;
    }
    bool exportado = true;
    if (DocumentoAutorizado(status))
      exportado = ExportaXML(log, operacao, id, mes.PastaGrupo(GrupoAutorizadas), id + "-nfce.xml", pdf);
    else if (DocumentoCancelado(status))
      exportado = ExportaXML(log, operacao, id, mes.PastaGrupo(GrupoCanceladas), id + "-nfce-can.xml", pdf);
    else
      exportado = ExportaXML(log, operacao, id, mes.PastaGrupo(GrupoInutilizadasOperacao), id + "-nfce-inu.xml", false);
    if (!exportado) return false;
  }

  log.Executa("Preparação do(s) arquivo(s) inutilizado(s) (Data do evento)");
  for (eventos->First(); !eventos->Eof(); eventos->Next()) {
    if (eventos->FieldByName("CONFIRMADO").AsInteger() != 1) continue;
    const std::string id = Trim(eventos->FieldByName("ID_ARQUIVO").AsString());
    if (!IdArquivoValido(id)) {
      log.Value("Identificador do arquivo inválido", id);
      continue;
    }
    if (!ExportaXML(log, operacao, id, mes.PastaGrupo(GrupoInutilizadasEvento), id + "-nfce-inu.xml", false))
      return false;
  }

  for (const TGrupo& grupo : Grupos) {
    std::error_code ec;
    if (!std::filesystem::is_directory(mes.PastaGrupo(grupo.Nome), ec)) continue;
    log.Executa(std::string("Compactação dos arquivo(s) gerado(s) = ").append(grupo.Rotulo));
    const std::string arquivo = mes.ArquivoGrupo(grupo.Nome);
    switch (CompactaGrupo(log, mes.PastaGrupo(grupo.Nome), arquivo)) {
      case TCompactacao::Falha:
        return false;
      case TCompactacao::SemArquivo:
        log.Line(std::string("-Arquivo zip(").append(arquivo).append(".zip) não encontrado;"));
        break;
      case TCompactacao::Arquivo:
        break;
    }
  }
  RegistraMarcador(std::string("NFCE").append(mes.AnoMes()));
  log.Result("Sim");
  return true;
}
