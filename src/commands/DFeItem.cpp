/*
 * Turns one document from the DFe distribution into a TItemDFe. The schema attribute picks one of
 * four readers, and each fills a summary or event struct from the parsed XML through small helpers
 * that look up direct children by name and return their trimmed text. LeItemDFe parses through
 * LeXmlSeguro. A DOCTYPE or size refusal blanks the item to schOutro with no XML, and any other
 * failed read keeps the schema and XML but leaves every field empty. MomentoDFe separately turns a
 * fiscal date-time text into a moment.
 */
#include "commands/DFeItem.h"

#include <libxml/tree.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "common/DateTime.h"
#include "common/TextHelpers.h"
#include "platform/XmlSeguro.h"

namespace {

// A null node, or a text or comment node, never matches, so callers can pass on the result of a
// lookup that found nothing.
bool Nome(const xmlNode* no, const char* nome) {
  return no && no->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(no->name), nome) == 0;
}

// The child element's trimmed text; empty when there is none.
std::string Filho(const xmlNode* pai, const char* nome) {
  // A null parent yields empty text, so a chain of lookups over a missing element ends in empty
  // fields instead of a crash.
  if (!pai) return {};
  // Only direct children are searched, and the first match wins: a later element of the same name
  // is ignored.
  for (const xmlNode* no = pai->children; no; no = no->next) {
    if (!Nome(no, nome)) continue;
    // xmlNodeGetContent joins the text of every descendant, so an element with children gives
    // their concatenated text.
    xmlChar* conteudo = xmlNodeGetContent(no);
    std::string texto = conteudo ? reinterpret_cast<const char*>(conteudo) : "";
    xmlFree(conteudo);
    return Trim(texto);
  }
  return {};
}

// Unlike Filho, the attribute's value is returned untrimmed; an absent attribute or a null node
// gives empty text.
std::string Atributo(const xmlNode* no, const char* nome) {
  if (!no) return {};
  xmlChar* valor = xmlGetProp(no, reinterpret_cast<const xmlChar*>(nome));
  std::string texto = valor ? reinterpret_cast<const char*>(valor) : "";
  xmlFree(valor);
  return texto;
}

std::string CNPJouCPF(const xmlNode* no) {
  const std::string cnpj = Filho(no, "CNPJ");
  // The CPF is read only when the CNPJ is absent or blank after trimming.
  return cnpj.empty() ? Filho(no, "CPF") : cnpj;
}

void LeResNFe(const xmlNode* res, TResDFe& r) {
  // In a resNFe every field is a direct child of the root, and cSitNFe is kept as sent.
  r.chDFe = Filho(res, "chNFe");
  r.CNPJCPF = CNPJouCPF(res);
  r.xNome = Filho(res, "xNome");
  r.IE = Filho(res, "IE");
  r.dhEmi = Filho(res, "dhEmi");
  r.tpNF = Filho(res, "tpNF");
  r.vNF = Filho(res, "vNF");
  r.cSitDFe = Filho(res, "cSitNFe");
  r.dhRecbto = Filho(res, "dhRecbto");
}

// A full invoice: the issuer, identification and total of infNFe, and the authorisation
// of protNFe (an authorised invoice counts as situation 1, a denied one as 2).
void LeProcNFe(const xmlNode* raiz, TResDFe& r) {
  const xmlNode* inf = ProcuraElemento(raiz, "infNFe");
  const xmlNode* prot = ProcuraElemento(raiz, "infProt");
  // The key from the protocol comes first.
  r.chDFe = Filho(prot, "chNFe");
  const std::string id = Atributo(inf, "Id");
  // Without a protocol key, the Id attribute is used when it starts with "NFe" (rfind at 0 is a
  // prefix test): "NFe3524…" gives "3524…".
  if (r.chDFe.empty() && id.rfind("NFe", 0) == 0) r.chDFe = id.substr(3);
  // emit, ide and ICMSTot are sought among infNFe's children; a missing infNFe starts the search
  // at null, leaving those fields empty.
  const xmlNode* emit = ProcuraElemento(inf ? inf->children : nullptr, "emit");
  r.CNPJCPF = CNPJouCPF(emit);
  r.xNome = Filho(emit, "xNome");
  r.IE = Filho(emit, "IE");
  const xmlNode* ide = ProcuraElemento(inf ? inf->children : nullptr, "ide");
  r.dhEmi = Filho(ide, "dhEmi");
  r.tpNF = Filho(ide, "tpNF");
  r.vNF = Filho(ProcuraElemento(inf ? inf->children : nullptr, "ICMSTot"), "vNF");
  const std::string cStat = Filho(prot, "cStat");
  // cStat 100 or 150 gives "1", and 110 or 301–303 gives "2" (e.g. "302" gives "2"); any other
  // status leaves cSitDFe as it was, empty on a fresh item.
  const bool autorizada = cStat == "100" || cStat == "150";
  const bool denegada = cStat == "110" || cStat == "301" || cStat == "302" || cStat == "303";
  if (autorizada || denegada) r.cSitDFe.assign(1, autorizada ? '1' : '2');
  r.dhRecbto = Filho(prot, "dhRecbto");
}

void LeResEvento(const xmlNode* res, TEventoDFe& e) {
  e.cOrgao = Filho(res, "cOrgao");
  e.CNPJCPF = CNPJouCPF(res);
  e.chDFe = Filho(res, "chNFe");
  e.dhEvento = Filho(res, "dhEvento");
  e.tpEvento = Filho(res, "tpEvento");
  e.nSeqEvento = Filho(res, "nSeqEvento");
  e.xEvento = Filho(res, "xEvento");
  // The summary's receipt moment goes into dhRegEvento; Id stays empty because the summary carries
  // none that is read.
  e.dhRegEvento = Filho(res, "dhRecbto");
  e.nProt = Filho(res, "nProt");
}

// procEventoNFe: the event's infEvento, then the registration in retEvento's.
void LeProcEvento(const xmlNode* raiz, TEventoDFe& e) {
  const xmlNode* evento = ProcuraElemento(raiz, "evento");
  const xmlNode* inf = ProcuraElemento(evento ? evento->children : nullptr, "infEvento");
  e.cOrgao = Filho(inf, "cOrgao");
  e.CNPJCPF = CNPJouCPF(inf);
  e.chDFe = Filho(inf, "chNFe");
  e.dhEvento = Filho(inf, "dhEvento");
  e.tpEvento = Filho(inf, "tpEvento");
  e.nSeqEvento = Filho(inf, "nSeqEvento");
  // The description comes from detEvento's descEvento, and falls back below to the registration's
  // xEvento.
  e.xEvento = Filho(ProcuraElemento(inf ? inf->children : nullptr, "detEvento"), "descEvento");
  const xmlNode* ret = ProcuraElemento(raiz, "retEvento");
  // The registration's infEvento is sought only under retEvento, so the event's own infEvento,
  // read above, is not taken for it.
  const xmlNode* infRet = ProcuraElemento(ret ? ret->children : nullptr, "infEvento");
  e.Id = Atributo(infRet, "Id");
  e.dhRegEvento = Filho(infRet, "dhRegEvento");
  e.nProt = Filho(infRet, "nProt");
  if (e.xEvento.empty()) e.xEvento = Filho(infRet, "xEvento");
}

}  // namespace

// Any value outside the four known kinds, schOutro included, gives "schOutro".
std::string SchemaDFeToStr(TSchemaDFe schema) {
  switch (schema) {
    case schresNFe:
      return "schresNFe";
    case schresEvento:
      return "schresEvento";
    case schprocNFe:
      return "schprocNFe";
    case schprocEventoNFe:
      return "schprocEventoNFe";
    default:
      return "schOutro";
  }
}

TSchemaDFe SchemaDFeFromAtributo(const std::string& atributo) {
  // The attribute is cut at its first '_', e.g. "procEventoNFe_v1.00.xsd" gives "procEventoNFe".
  // Without '_', find gives npos and the whole text is compared, exactly and case-sensitively.
  const std::string nome = atributo.substr(0, atributo.find('_'));
  if (nome == "resNFe") return schresNFe;
  if (nome == "resEvento") return schresEvento;
  if (nome == "procNFe") return schprocNFe;
  if (nome == "procEventoNFe") return schprocEventoNFe;
  return schOutro;
}

// Taken by value so NSU and Xml can be moved out and not copied.
TItemDFe LeItemDFe(TDocZip documento) {
  TItemDFe item;
  item.NSU = std::move(documento.NSU);
  item.Schema = SchemaDFeFromAtributo(documento.Schema);
  item.Xml = std::move(documento.Xml);
  XmlDocumento doc;
  const TXmlLeitura leitura = LeXmlSeguro(item.Xml, doc, TXmlLimites{});
  // A refused document is blanked; the other failures handled below are not.
  if (leitura == TXmlLeitura::ComDtd || leitura == TXmlLeitura::Grande) {
    // Neither registered nor kept: what it declares is never read.
    item.Schema = schOutro;
    item.Xml.clear();
    return item;
  }
  // Any other failed read keeps the schema and the XML, but no field is filled.
  if (leitura != TXmlLeitura::Lido) return item;
  const xmlNode* raiz = xmlDocGetRootElement(doc.get());
  switch (item.Schema) {
    case schresNFe:
      LeResNFe(raiz, item.resDFe);
      break;
    case schprocNFe:
      LeProcNFe(raiz, item.resDFe);
      break;
    case schresEvento:
      LeResEvento(raiz, item.resEvento);
      break;
    case schprocEventoNFe:
      LeProcEvento(raiz, item.procEvento);
      break;
    default:
      break;
  }
  return item;
}

// On false, momento is left untouched.
bool MomentoDFe(const std::string& texto, double& momento) {
  int ano = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0;
  char t = 0;
  // Needs all seven conversions and 'T' as the separator; the offset and anything after the
  // seconds are ignored. The day is checked against DaysInMonth, so "2023-02-29" fails, and so
  // does a year before 1900. "2024-03-10T09:15:00-03:00" gives 2024, 3, 10, 9, 15, 0.
  if (std::sscanf(texto.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &ano, &mes, &dia, &t, &hora, &minuto, &segundo) != 7 ||
      t != 'T' || mes < 1 || mes > 12 || dia < 1 || dia > DaysInMonth(ano, mes) || hora > 23 || minuto > 59 ||
      segundo > 59 || hora < 0 || minuto < 0 || segundo < 0 || ano < 1900)
    return false;
  momento = EncodeDateTime(ano, mes, dia, hora, minuto, segundo, 0);
  return true;
}
