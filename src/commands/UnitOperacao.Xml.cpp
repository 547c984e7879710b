/*
 * Moves fiscal XML between disk and the XML table of the ConXML connection, keyed by access key.
 * ArquivaXML stores a file's text under its key. ChaveToArquivoXML writes the stored text to a
 * given path or to the configured invoice folder. IdArquivoFromNFCe picks the identifier that
 * stands for an NFCe: its key, or the file id of one of its events, chosen by status. Each refusal
 * returns false or an empty string.
 */
#include <filesystem>
#include <string>
#include <system_error>

#include "commands/UnitOperacao.Apoio.h"
#include "commands/UnitOperacao.Data.h"
#include "common/TextHelpers.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"

namespace {

bool ExisteArquivo(const std::string& caminho) {
  std::error_code erro;
  return std::filesystem::is_regular_file(caminho, erro);
}

}  // namespace

bool TDataOperacao::ArquivaXML(const std::string& FChave, const std::string& FPathXml, bool FSubstituir) {
  LogScope log(Name(), "ArquivaXML");
  log.Line("-FChave:" + FChave + ";");
  log.Line("-FPathXml:" + FPathXml + ";");
  log.Line("-FSubstituir:" + BoolToSimNao(FSubstituir) + ";");
  if (!ChaveArquivoValida(FChave)) {
    log.Line("-Chave de acesso inválida;");
    return false;
  }
  if (!ExisteArquivo(FPathXml)) {
    log.Line("-not FileExists(" + FPathXml + ");");
    return false;
  }
  TConnection& xml = Sessao().ConXML;
  const auto existente = SelectSQL(xml, "SELECT CHAVE FROM XML WHERE CHAVE = :CHAVE", {FChave});
  // A key that is already stored is kept unless FSubstituir is set. Either way the call returns
  // true, and FUltimoArquivoXML changes only when a write happened.
  if (existente->IsEmpty() || FSubstituir) {
    std::string dados;
    if (!LeArquivo(FPathXml, dados)) {
      log.Error("Não foi possível ler o arquivo " + FPathXml);
      return false;
    }
    // MATCHING(CHAVE) makes this overwrite an existing row instead of failing on the duplicate
    // key.
    UpdateSQL(xml, "UPDATE OR INSERT INTO XML (CHAVE,ARQUIVO) VALUES (:CHAVE,:ARQUIVO) MATCHING(CHAVE);",
              {FChave, dados});
    FUltimoArquivoXML = FPathXml;
    log.Result("Sim");
  }
  return true;
}

std::string TDataOperacao::ChaveToArquivoXML(const std::string& FChave, const std::string& FArquivoXML) {
  LogScope log(Name(), "ChaveToArquivoXML");
  log.Value("FChave", FChave);
  log.Value("FArquivoXML", FArquivoXML);
  if (!ChaveArquivoValida(FChave)) {
    log.Line("-Chave de acesso inválida;");
    return {};
  }
  log.Step("Consulta", "Registro");
  const auto registro = SelectSQL(Sessao().ConXML, "SELECT ARQUIVO FROM XML WHERE CHAVE = :CHAVE", {FChave});
  if (registro->IsEmpty()) {
    log.Line("-Registro não encontrado;");
    return {};
  }
  std::string arquivo = FArquivoXML;
  if (Blank(arquivo)) {
    log.Prepara("Componente");
    const std::string modelo = ModeloDaChave(FChave);
    // The key's model decides which component settings supply PathNFe. Model 55, or no model, goes
    // through the NFe setup and 65 through the NFCe setup. Any other model keeps whatever
    // configuration is already loaded.
    if (modelo == "55" || modelo.empty()) {
      if (!ConfiguraNFe(0, 1)) return {};
    } else if (modelo == "65") {
      if (!ConfiguraNFCe(0)) return {};
    }
    const std::string pasta = FConfiguracoesNFe.Arquivos.PathNFe;
    // With no invoice folder configured the file would land in the working folder.
    if (Blank(pasta)) {
      log.Line("-Pasta de notas não configurada;");
      return {};
    }
    // The file is named after the key with the -nfe.xml suffix, inside the configured folder.
    arquivo = ComBarra(pasta) + FChave + "-nfe.xml";
    log.Value("ArquivoXML", arquivo);
  }
  if (!GravaArquivo(arquivo, registro->Field(0).AsString())) return {};
  // The path is returned only when the file is found after writing.
  const std::string resultado = ExisteArquivo(arquivo) ? arquivo : std::string();
  log.Value("Chave", FChave);
  log.Value("Arquivo XML", arquivo);
  log.Result(resultado);
  return resultado;
}

std::string TDataOperacao::IdArquivoFromNFCe(int FIdNFCe) {
  LogScope log(Name(), "IdArquivoFromNFCe");
  log.Value("FIdNFCe", FIdNFCe);
  TConnection& dados = Sessao().ConDADOS;
  const auto nfce = SelectSQL(dados, "SELECT CHAVE,ID_STATUSNFCE FROM NFCE WHERE ID_NFCE = :ID_NFCE", {FIdNFCe});
  if (nfce->IsEmpty()) {
    log.Line("-Registro não encontrado;");
    return {};
  }
  std::string resultado = Trim(nfce->FieldByName("CHAVE").AsString());
  const int status = nfce->FieldByName("ID_STATUSNFCE").AsInteger();
  log.Value("ID_STATUSNFCE", status);
  // The first event in the order given, the newest first among equals. Events of the same
  // moment have no order between them: the product's event table names no key to break
  // the tie with.
  const auto evento = [&](const std::string& filtro, const std::string& ordem, const std::vector<TValue>& valores) {
    const auto rows = SelectSQL(dados,
                                "SELECT FIRST 1 ID_ARQUIVO FROM NFCE_EVENTO WHERE ID_NFCE = :ID_NFCE" + filtro +
                                    " ORDER BY " + ordem + "DATAHORA DESC",
                                valores);
    // File ids are trimmed, so a blank-padded id comes back empty.
    return rows->IsEmpty() ? std::string() : Trim(rows->Field(0).AsString());
  };
  // For status 100 and 150 the NFCe's own key is used. If it is empty, the newest event is taken,
  // confirmed ones first, and then any event with a non-blank file id. Status 101 takes the newest
  // event of type 110111 and 102 the newest of type 102. Any other status returns the key as read.
  if (status == 100 || status == 150) {
    // The order text ends in a comma and a space because the lambda appends DATAHORA DESC after
    // it.
    if (resultado.empty()) resultado = evento("", "CONFIRMADO DESC, ", {FIdNFCe});
    if (resultado.empty()) resultado = evento(" AND TRIM(COALESCE(ID_ARQUIVO, '')) <> ''", "", {FIdNFCe});
  } else if (status == 101) {
    resultado = evento(" AND TP_EVENTO = :TP_EVENTO", "", {FIdNFCe, "110111"});
  } else if (status == 102) {
    resultado = evento(" AND TP_EVENTO = :TP_EVENTO", "", {FIdNFCe, "102"});
  }
  log.Result(resultado);
  return resultado;
}
