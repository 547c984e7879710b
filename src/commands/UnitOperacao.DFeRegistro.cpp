// The registrations of the distributed documents: one manifest row per invoice key, the
// full invoice into the XML archive, one event row per event returned.
#include <string>

#include "commands/UnitOperacao.Data.h"
#include "common/ChaveAcesso.h"
#include "common/DateTime.h"
#include "common/TextHelpers.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Empresa.Data.h"

namespace {

// Null when MomentoDFe cannot read the text as a date and time.
TValue Momento(const std::string& texto) {
  double momento = 0;
  return MomentoDFe(texto, momento) ? TValue::FromDateTime(momento) : TValue();
}

// Accepts only 1 to 18 digits after trimming, which always fit in int64: " 42 " gives 42, while
// "-1" or "4a" give null.
TValue Inteiro(const std::string& texto) {
  const std::string t = Trim(texto);
  if (t.empty() || t.size() > 18 || SomenteDigitos(t) != t) return {};
  return TValue(static_cast<std::int64_t>(std::stoll(t)));
}

// A decimal as sent ("1234.56"); null when it is not one.
TValue Decimal(const std::string& texto) {
  const std::string t = Trim(texto);
  // The character check lets "." through; stod then throws and the catch returns null, as it does
  // for out-of-range values.
  if (t.empty() || t.find_first_not_of("0123456789.") != std::string::npos) return {};
  try {
    return TValue(std::stod(t));
  } catch (const std::exception&) {
    return {};
  }
}

// Empty text stores null; longer text is cut to the column width, so a 70-character name becomes
// 60 with width 60.
TValue Texto(const std::string& texto, std::size_t largura) {
  return texto.empty() ? TValue() : TValue(texto.substr(0, largura));
}

}  // namespace

const TItemDFe* TDataOperacao::ItemDFe(int FItem, const LogScope& log) const {
  if (FItem < 0 || FItem >= static_cast<int>(FItensDFe.size())) {
    log.Line("-Item inexistente;");
    return nullptr;
  }
  return &FItensDFe[static_cast<std::size_t>(FItem)];
}

int TDataOperacao::GravaManifestoDFe(const TItemDFe& item, int idEmitente) {
  TConnection& dados = Sessao().ConDADOS;
  const TResDFe& r = item.resDFe;
  const std::string& chave = r.chDFe;
  double emissao = 0;
  const bool temEmissao = MomentoDFe(r.dhEmi, emissao);
  // Links the manifest to a purchase already entered with the same 44-character key; null
  // otherwise.
  const auto compra =
      SelectSQL(dados, "SELECT FIRST 1 ID_NFCOMPRA FROM NFCOMPRA WHERE (CHAR_LENGTH(NF_CHAVE)=44) AND (NF_CHAVE = :NF_CHAVE)",
                {chave});
  // The order matches the named parameters of both statements below, and the update appends the
  // manifest id as the last value. Callers check the key with ChaveAcessoValida first, so the 3
  // digits at offset 22 and the 9 at offset 25 parse as series and number.
  const std::vector<TValue> valores = {
      idEmitente,
      chave,
      std::stoi(chave.substr(22, 3)),
      std::stoi(chave.substr(25, 9)),
      Texto(r.CNPJCPF, 14),
      Texto(r.xNome, 60),
      Texto(r.IE, 20),
      Inteiro(r.tpNF),
      Inteiro(item.NSU),
      temEmissao ? TValue::FromDateTime(DateOf(emissao)) : TValue(),
      temEmissao ? TValue::FromDateTime(TimeOf(emissao)) : TValue(),
      Decimal(r.vNF),
      Texto(r.cSitDFe, 2),
      Momento(r.dhRecbto),
      compra->IsEmpty() ? TValue() : TValue(compra->Field(0).AsInteger()),
  };
  const auto existente =
      SelectSQL(dados, "SELECT ID_NFCMANIFESTO FROM NFCOMPRA_MANIFESTO WHERE NF_CHAVE = :NF_CHAVE", {chave});
  // A key already present is updated in place, so a key returned again keeps a single manifest
  // row.
  if (!existente->IsEmpty()) {
    const int id = existente->Field(0).AsInteger();
    std::vector<TValue> comId = valores;
    comId.emplace_back(id);
    UpdateSQL(dados,
              "UPDATE NFCOMPRA_MANIFESTO SET ID_EMITENTE = :ID_EMITENTE, NF_CHAVE = :NF_CHAVE, NF_SERIE = :NF_SERIE, "
              "NF_NUMERO = :NF_NUMERO, EMIT_CNPJ = :EMIT_CNPJ, EMIT_NOME = :EMIT_NOME, EMIT_IEST = :EMIT_IEST, "
              "NF_TIPO = :NF_TIPO, NF_NSU = :NF_NSU, DT_EMISSAO = :DT_EMISSAO, HR_EMISSAO = :HR_EMISSAO, "
              "VL_TOTAL = :VL_TOTAL, TP_SITUACAO = :TP_SITUACAO, DH_INCLUSAO = :DH_INCLUSAO, "
              "ID_NFCOMPRA = :ID_NFCOMPRA WHERE ID_NFCMANIFESTO = :ID_NFCMANIFESTO",
              comId);
    return id;
  }
  // The insert passes -1 as the id; the stored id is read back by key, giving 0 when no row is
  // found.
  UpdateSQL(dados,
            "INSERT INTO NFCOMPRA_MANIFESTO (ID_NFCMANIFESTO, ID_EMITENTE, NF_CHAVE, NF_SERIE, NF_NUMERO, EMIT_CNPJ, "
            "EMIT_NOME, EMIT_IEST, NF_TIPO, NF_NSU, DT_EMISSAO, HR_EMISSAO, VL_TOTAL, TP_SITUACAO, DH_INCLUSAO, "
            "ID_NFCOMPRA) VALUES (-1, :ID_EMITENTE, :NF_CHAVE, :NF_SERIE, :NF_NUMERO, :EMIT_CNPJ, :EMIT_NOME, "
            ":EMIT_IEST, :NF_TIPO, :NF_NSU, :DT_EMISSAO, :HR_EMISSAO, :VL_TOTAL, :TP_SITUACAO, :DH_INCLUSAO, "
            ":ID_NFCOMPRA)",
            valores);
  const auto novo =
      SelectSQL(dados, "SELECT ID_NFCMANIFESTO FROM NFCOMPRA_MANIFESTO WHERE NF_CHAVE = :NF_CHAVE", {chave});
  return novo->IsEmpty() ? 0 : novo->Field(0).AsInteger();
}

void TDataOperacao::GravaEventoDFe(const TItemDFe& item, const TEventoDFe& e) {
  TConnection& dados = Sessao().ConDADOS;
  // The event links to the invoice's manifest row when one exists for its key; otherwise
  // ID_NFCMANIFESTO is null.
  const auto manifesto =
      SelectSQL(dados, "SELECT ID_NFCMANIFESTO FROM NFCOMPRA_MANIFESTO WHERE NF_CHAVE = :NF_CHAVE", {e.chDFe});
  // Each call inserts a new row without looking for an earlier one; EVENTO_XML keeps the item's
  // whole XML.
  UpdateSQL(dados,
            "INSERT INTO NFCOMPRA_MANIFESTO_EVENTO (ID_NFCMANIFESTOEVENTO, CD_ORGAO, CNPJCPF, NF_CHAVE, DH_EVENTO, "
            "TP_EVENTO, DS_EVENTO, NR_SEQUENCIA, DH_REGISTRO, EVENTO_PROTOCOLO, EVENTO_XML, ID_NFCMANIFESTO) VALUES "
            "(-1, :CD_ORGAO, :CNPJCPF, :NF_CHAVE, :DH_EVENTO, :TP_EVENTO, :DS_EVENTO, :NR_SEQUENCIA, :DH_REGISTRO, "
            ":EVENTO_PROTOCOLO, :EVENTO_XML, :ID_NFCMANIFESTO)",
            {Inteiro(e.cOrgao), Texto(e.CNPJCPF, 14), e.chDFe, Momento(e.dhEvento), Texto(e.tpEvento, 6),
             Texto(e.xEvento, 60), Inteiro(e.nSeqEvento), Momento(e.dhRegEvento), Texto(e.nProt, 15), item.Xml,
             manifesto->IsEmpty() ? TValue() : TValue(manifesto->Field(0).AsInteger())});
}

bool TDataOperacao::DFeDistribuicaoRegistraResumoNFe(int FItem) {
  LogScope log(Name(), "DFeDistribuicaoRegistraResumoNFe");
  log.Value("FItem", FItem);
  const TItemDFe* item = ItemDFe(FItem, log);
  if (!item) return false;
  // A summary is checked by resDFe's key; the event methods below check resEvento's or
  // procEvento's key.
  if (!ChaveAcessoValida(item->resDFe.chDFe)) {
    log.Line("-Chave de acesso inválida;");
    return false;
  }
  // The manifest names the session company as issuer.
  GravaManifestoDFe(*item, Sessao().Empresa().IdPessoa());
  log.Result("Sim");
  return true;
}

bool TDataOperacao::DFeDistribuicaoRegistraProcessoNFe(int FItem) {
  LogScope log(Name(), "DFeDistribuicaoRegistraProcessoNFe");
  log.Value("FItem", FItem);
  const TItemDFe* item = ItemDFe(FItem, log);
  if (!item) return false;
  const std::string& chave = item->resDFe.chDFe;
  if (!ChaveAcessoValida(chave)) {
    log.Line("-Chave de acesso inválida;");
    return false;
  }
  // As the product has it: the full invoice's row names issuer 1.
  GravaManifestoDFe(*item, 1);
  const std::string arquivo = StringToXML(item->Xml);
  // XML = 1 marks the manifest only when the invoice was written out and stored in the archive.
  if (!arquivo.empty() && ArquivaXML(chave, arquivo, true))
    UpdateSQL(Sessao().ConDADOS, "UPDATE NFCOMPRA_MANIFESTO SET XML = 1 WHERE NF_CHAVE = :NF_CHAVE", {chave});
  log.Result("Sim");
  return true;
}

bool TDataOperacao::DFeDistribuicaoRegistraResumoEventoNFe(int FItem) {
  LogScope log(Name(), "DFeDistribuicaoRegistraResumoEventoNFe");
  log.Value("FItem", FItem);
  const TItemDFe* item = ItemDFe(FItem, log);
  if (!item) return false;
  if (!ChaveAcessoValida(item->resEvento.chDFe)) {
    log.Line("-Chave de acesso inválida;");
    return false;
  }
  // Writes the same kind of row as the processed event, but from the event summary's fields.
  GravaEventoDFe(*item, item->resEvento);
  log.Result("Sim");
  return true;
}

bool TDataOperacao::DFeDistribuicaoRegistraProcessoEventoNFe(int FItem) {
  LogScope log(Name(), "DFeDistribuicaoRegistraProcessoEventoNFe");
  log.Value("FItem", FItem);
  const TItemDFe* item = ItemDFe(FItem, log);
  if (!item) return false;
  if (!ChaveAcessoValida(item->procEvento.chDFe)) {
    log.Line("-Chave de acesso inválida;");
    return false;
  }
  GravaEventoDFe(*item, item->procEvento);
  log.Result("Sim");
  return true;
}
