/*
 * Reads an NFe or NFCe XML into TDocumentoFiscal. LeDocumentoFiscal loads the file within the size
 * limit and passes its text to LeTextoDocumentoFiscal. That function parses the text with XmlNfe,
 * finds the NFe under an nfeProc or as the root, and checks the model and the access key. It then
 * fills each part of the structure with one reader per XML group, copying element texts as they
 * stand. The protocol is looked up from the root, and ConfereValoresFiscais checks the numbers as
 * the last step.
 */
#include <fstream>
#include <string>

#include "printing/DocumentoFiscal.h"
#include "printing/ValoresLeiaute.h"
#include "printing/XmlNfe.h"

namespace {

// Exactly tamanho ASCII digits; the key check asks for 44.
bool SoDigitos(const std::string& texto, std::size_t tamanho) {
  if (texto.size() != tamanho) return false;
  for (char c : texto) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// endereco is passed straight from FilhoNFe, with no null check here.
void LeEndereco(const xmlNode* endereco, TEnderecoFiscal& destino) {
  destino.Logradouro = TextoNFe(endereco, {"xLgr"});
  destino.Numero = TextoNFe(endereco, {"nro"});
  destino.Complemento = TextoNFe(endereco, {"xCpl"});
  destino.Bairro = TextoNFe(endereco, {"xBairro"});
  destino.Municipio = TextoNFe(endereco, {"xMun"});
  destino.UF = TextoNFe(endereco, {"UF"});
  destino.CEP = TextoNFe(endereco, {"CEP"});
  destino.Fone = TextoNFe(endereco, {"fone"});
}

// emit and dest share this reader; only the name of the address group differs (enderEmit,
// enderDest).
void LeParticipante(const xmlNode* no, const char* grupoEndereco, TParticipanteFiscal& destino) {
  destino.Nome = TextoNFe(no, {"xNome"});
  destino.Fantasia = TextoNFe(no, {"xFant"});
  destino.CNPJ = TextoNFe(no, {"CNPJ"});
  destino.CPF = TextoNFe(no, {"CPF"});
  destino.IdEstrangeiro = TextoNFe(no, {"idEstrangeiro"});
  destino.IE = TextoNFe(no, {"IE"});
  destino.IEST = TextoNFe(no, {"IEST"});
  destino.Email = TextoNFe(no, {"email"});
  LeEndereco(FilhoNFe(no, grupoEndereco), destino.Endereco);
}

// The ICMS group is one child of ICMS whose name says the situation (ICMS00, ICMSSN102...).
void LeImpostos(const xmlNode* imposto, TItemFiscal& item) {
  // The first element child is the group; text nodes such as whitespace between tags are skipped,
  // and later siblings are not read.
  const xmlNode* icms = FilhoNFe(imposto, "ICMS");
  const xmlNode* grupo = nullptr;
  for (const xmlNode* filho = icms == nullptr ? nullptr : icms->children; filho != nullptr; filho = filho->next) {
    if (filho->type == XML_ELEMENT_NODE) {
      grupo = filho;
      break;
    }
  }
  if (grupo != nullptr) {
    const std::string cst = TextoNFe(grupo, {"CST"});
    // orig followed by CST, or by CSOSN when there is no CST: orig "0" with CST "00" gives "000",
    // and with CSOSN "102" gives "0102".
    item.CST = TextoNFe(grupo, {"orig"}) + (cst.empty() ? TextoNFe(grupo, {"CSOSN"}) : cst);
    item.BaseICMS = TextoNFe(grupo, {"vBC"});
    item.ValorICMS = TextoNFe(grupo, {"vICMS"});
    item.AliquotaICMS = TextoNFe(grupo, {"pICMS"});
  }
  // Only taxed IPI (IPI/IPITrib) yields values.
  const xmlNode* ipi = CaminhoNFe(imposto, {"IPI", "IPITrib"});
  item.ValorIPI = TextoNFe(ipi, {"vIPI"});
  item.AliquotaIPI = TextoNFe(ipi, {"pIPI"});
}

void LeItens(const xmlNode* infNFe, std::vector<TItemFiscal>& itens) {
  // Every det directly under infNFe becomes one item, in document order; nItem is copied as text,
  // unchecked.
  for (const xmlNode* det = infNFe->children; det != nullptr; det = det->next) {
    if (!ElementoNFe(det, "det")) continue;
    TItemFiscal item;
    item.Numero = AtributoNo(det, "nItem");
    const xmlNode* prod = FilhoNFe(det, "prod");
    item.Codigo = TextoNFe(prod, {"cProd"});
    item.Descricao = TextoNFe(prod, {"xProd"});
    item.NCM = TextoNFe(prod, {"NCM"});
    item.CFOP = TextoNFe(prod, {"CFOP"});
    item.Unidade = TextoNFe(prod, {"uCom"});
    item.Quantidade = TextoNFe(prod, {"qCom"});
    item.ValorUnitario = TextoNFe(prod, {"vUnCom"});
    item.ValorTotal = TextoNFe(prod, {"vProd"});
    item.Desconto = TextoNFe(prod, {"vDesc"});
    item.InfAdProd = TextoNFe(det, {"infAdProd"});
    LeImpostos(FilhoNFe(det, "imposto"), item);
    itens.push_back(std::move(item));
  }
}

void LeTotais(const xmlNode* icmsTot, TTotaisFiscal& totais) {
  totais.BaseICMS = TextoNFe(icmsTot, {"vBC"});
  totais.ValorICMS = TextoNFe(icmsTot, {"vICMS"});
  totais.BaseICMSST = TextoNFe(icmsTot, {"vBCST"});
  totais.ValorICMSST = TextoNFe(icmsTot, {"vST"});
  totais.ValorProdutos = TextoNFe(icmsTot, {"vProd"});
  totais.Frete = TextoNFe(icmsTot, {"vFrete"});
  totais.Seguro = TextoNFe(icmsTot, {"vSeg"});
  totais.Desconto = TextoNFe(icmsTot, {"vDesc"});
  totais.Outros = TextoNFe(icmsTot, {"vOutro"});
  totais.ValorIPI = TextoNFe(icmsTot, {"vIPI"});
  totais.ValorNota = TextoNFe(icmsTot, {"vNF"});
  totais.TributosAprox = TextoNFe(icmsTot, {"vTotTrib"});
}

void LePagamentos(const xmlNode* pag, TDocumentoFiscal& documento) {
  if (pag == nullptr) return;
  for (const xmlNode* det = pag->children; det != nullptr; det = det->next) {
    // Each detPag in order; vTroco is read from pag itself.
    if (ElementoNFe(det, "detPag")) documento.Pagamentos.push_back({TextoNFe(det, {"tPag"}), TextoNFe(det, {"vPag"})});
  }
  documento.Troco = TextoNFe(pag, {"vTroco"});
}

void LeTransporte(const xmlNode* transp, TTransporteFiscal& transporte) {
  transporte.ModalidadeFrete = TextoNFe(transp, {"modFrete"});
  const xmlNode* transporta = FilhoNFe(transp, "transporta");
  transporte.Nome = TextoNFe(transporta, {"xNome"});
  transporte.CNPJ = TextoNFe(transporta, {"CNPJ"});
  // A carrier with a CPF instead of a CNPJ shows it in the same field.
  if (transporte.CNPJ.empty()) transporte.CNPJ = TextoNFe(transporta, {"CPF"});
  transporte.IE = TextoNFe(transporta, {"IE"});
  transporte.Endereco = TextoNFe(transporta, {"xEnder"});
  transporte.Municipio = TextoNFe(transporta, {"xMun"});
  transporte.UF = TextoNFe(transporta, {"UF"});
  const xmlNode* vol = FilhoNFe(transp, "vol");
  transporte.Quantidade = TextoNFe(vol, {"qVol"});
  transporte.Especie = TextoNFe(vol, {"esp"});
  transporte.PesoBruto = TextoNFe(vol, {"pesoB"});
  transporte.PesoLiquido = TextoNFe(vol, {"pesoL"});
}

void LeCobranca(const xmlNode* cobr, TDocumentoFiscal& documento) {
  if (cobr == nullptr) return;
  const xmlNode* fat = FilhoNFe(cobr, "fat");
  documento.FaturaNumero = TextoNFe(fat, {"nFat"});
  documento.FaturaOriginal = TextoNFe(fat, {"vOrig"});
  documento.FaturaDesconto = TextoNFe(fat, {"vDesc"});
  documento.FaturaLiquido = TextoNFe(fat, {"vLiq"});
  // Each dup child of cobr, in document order, is read beside the single fat group.
  for (const xmlNode* dup = cobr->children; dup != nullptr; dup = dup->next) {
    if (ElementoNFe(dup, "dup")) {
      documento.Duplicatas.push_back({TextoNFe(dup, {"nDup"}), TextoNFe(dup, {"dVenc"}), TextoNFe(dup, {"vDup"})});
    }
  }
}

bool LeArquivo(const std::string& path, std::string& texto, std::string& erro) {
  std::ifstream arquivo(path, std::ios::binary);
  if (!arquivo) {
    erro = "Não foi possível abrir o arquivo XML " + path;
    return false;
  }
  // One byte over the limit is enough to know it is over.
  texto.resize(kTamanhoMaximoXmlFiscal + 1);
  arquivo.read(texto.data(), static_cast<std::streamsize>(texto.size()));
  // Reaching the end early sets eofbit and failbit, not badbit, so a short file is no error;
  // gcount then gives the bytes read.
  if (arquivo.bad()) {
    erro = "Não foi possível ler o arquivo XML " + path;
    return false;
  }
  texto.resize(static_cast<std::size_t>(arquivo.gcount()));
  if (texto.size() > kTamanhoMaximoXmlFiscal) {
    erro = "Arquivo XML maior que " + std::to_string(kTamanhoMaximoXmlFiscal / 1024) + " KiB: " + path;
    return false;
  }
  return true;
}

}  // namespace

bool LeDocumentoFiscal(const std::string& path, TDocumentoFiscal& documento, std::string& erro) {
  // Reset first, so a file that cannot be read leaves an empty document.
  documento = TDocumentoFiscal{};
  std::string texto;
  return LeArquivo(path, texto, erro) && LeTextoDocumentoFiscal(texto, path, documento, erro);
}

bool LeTextoDocumentoFiscal(const std::string& texto, const std::string& origem, TDocumentoFiscal& documento,
                            std::string& erro) {
  // Cleared again because this entry point is also called on its own.
  documento = TDocumentoFiscal{};
  XmlNfe xml;
  if (!xml.Carrega(texto, erro)) return false;

  const xmlNode* raiz = xml.Raiz();
  // Under an nfeProc the NFe is its child; otherwise the root itself must be the NFe.
  const xmlNode* nfe = ElementoNFe(raiz, "nfeProc") ? FilhoNFe(raiz, "NFe") : raiz;
  if (!ElementoNFe(nfe, "NFe")) {
    erro.assign("O XML não é de uma NF-e nem de uma NFC-e (").append(origem).append(")");
    return false;
  }
  const xmlNode* infNFe = FilhoNFe(nfe, "infNFe");
  const xmlNode* ide = FilhoNFe(infNFe, "ide");
  const std::string modelo = TextoNFe(ide, {"mod"});
  if (modelo != "55" && modelo != "65") {
    // Any other model, or none, is refused, with its text or "ausente" in erro.
    erro.assign("Modelo de documento não suportado (").append(modelo.empty() ? "ausente" : modelo).append(")");
    return false;
  }
  documento.Modelo = modelo == "55" ? 55 : 65;
  std::string id = AtributoNo(infNFe, "Id");
  // The Id is "NFe" followed by the key; the prefix is dropped before the 44-digit check, so a
  // bare 44-digit Id passes too.
  if (id.rfind("NFe", 0) == 0) id.erase(0, 3);
  if (!SoDigitos(id, 44)) {
    erro = "Chave de acesso inválida no XML (infNFe Id)";
    return false;
  }
  documento.Chave = id;

  documento.Numero = TextoNFe(ide, {"nNF"});
  documento.Serie = TextoNFe(ide, {"serie"});
  documento.Emissao = TextoNFe(ide, {"dhEmi"});
  documento.SaidaEntrada = TextoNFe(ide, {"dhSaiEnt"});
  documento.NaturezaOperacao = TextoNFe(ide, {"natOp"});
  documento.TipoOperacao = TextoNFe(ide, {"tpNF"});
  documento.Ambiente = TextoNFe(ide, {"tpAmb"});
  documento.TipoEmissao = TextoNFe(ide, {"tpEmis"});

  LeParticipante(FilhoNFe(infNFe, "emit"), "enderEmit", documento.Emitente);
  LeParticipante(FilhoNFe(infNFe, "dest"), "enderDest", documento.Destinatario);
  LeItens(infNFe, documento.Itens);
  LeTotais(CaminhoNFe(infNFe, {"total", "ICMSTot"}), documento.Totais);
  LePagamentos(FilhoNFe(infNFe, "pag"), documento);
  LeTransporte(FilhoNFe(infNFe, "transp"), documento.Transporte);
  LeCobranca(FilhoNFe(infNFe, "cobr"), documento);
  documento.InfComplementar = TextoNFe(infNFe, {"infAdic", "infCpl"});
  documento.InfFisco = TextoNFe(infNFe, {"infAdic", "infAdFisco"});
  // infNFeSupl is a sibling of infNFe, so it is read from nfe.
  documento.QrCode = TextoNFe(nfe, {"infNFeSupl", "qrCode"});
  documento.UrlChave = TextoNFe(nfe, {"infNFeSupl", "urlChave"});

  // protNFe is looked up only among the root's children, so a bare NFe leaves these fields empty.
  const xmlNode* infProt = CaminhoNFe(raiz, {"protNFe", "infProt"});
  documento.Protocolo.Numero = TextoNFe(infProt, {"nProt"});
  documento.Protocolo.Recebimento = TextoNFe(infProt, {"dhRecbto"});
  documento.Protocolo.Status = TextoNFe(infProt, {"cStat"});
  documento.Protocolo.Motivo = TextoNFe(infProt, {"xMotivo"});
  // The result is this check's; when it fails, documento still holds what was read.
  return ConfereValoresFiscais(documento, erro);
}
