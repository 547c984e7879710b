#pragma once

#include <zlib.h>

#include <cstddef>
#include <string>

#include "common/Base64.h"

// The documents the distribution service returns, in the standard's layouts, for a key
// of a supplier (CNPJ 11222333000181) addressed to the demo shop.
namespace dfe {

// A model 55 key of the supplier, series 1, number 1234 (or the number given, 9 digits).
inline std::string Chave(const std::string& numero = "000001234") {
  return std::string("352403" "11222333000181" "55" "001") + numero + "1" "00001234" "5";
}

inline std::string Resumo(const std::string& chave) {
  return std::string("<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>") + chave +
         "</chNFe><CNPJ>11222333000181</CNPJ><xNome>Fornecedor Ipê Ltda</xNome><IE>123456789</IE>"
         "<dhEmi>2024-03-10T09:15:30-03:00</dhEmi><tpNF>1</tpNF><vNF>1234.56</vNF><digVal>abc=</digVal>"
         "<dhRecbto>2024-03-10T09:16:00-03:00</dhRecbto><nProt>135240000000001</nProt><cSitNFe>1</cSitNFe></resNFe>";
}

inline std::string Processo(const std::string& chave) {
  return std::string("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe>"
                     "<infNFe Id=\"NFe") + chave +
         "\" versao=\"4.00\"><ide><cUF>35</cUF><nNF>1234</nNF><dhEmi>2024-03-10T09:15:30-03:00</dhEmi><tpNF>1</tpNF>"
         "</ide><emit><CNPJ>11222333000181</CNPJ><xNome>Fornecedor Ipê Ltda</xNome><IE>123456789</IE></emit>"
         "<total><ICMSTot><vNF>1234.56</vNF></ICMSTot></total></infNFe></NFe><protNFe versao=\"4.00\"><infProt>"
         "<chNFe>" + chave + "</chNFe><dhRecbto>2024-03-10T09:16:00-03:00</dhRecbto><nProt>135240000000001</nProt>"
         "<cStat>100</cStat></infProt></protNFe></nfeProc>";
}

inline std::string ResumoEvento(const std::string& chave) {
  return std::string("<resEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><cOrgao>91</cOrgao>"
         "<CNPJ>11222333000181</CNPJ><chNFe>") + chave +
         "</chNFe><dhEvento>2024-03-11T10:00:00-03:00</dhEvento><tpEvento>110110</tpEvento><nSeqEvento>1</nSeqEvento>"
         "<xEvento>Carta de Correção</xEvento><dhRecbto>2024-03-11T10:00:05-03:00</dhRecbto>"
         "<nProt>135240000000050</nProt></resEvento>";
}

// The event's registration id ends with the protocol; "/x" in it must not reach a file name.
inline std::string ProcessoEvento(const std::string& chave, const std::string& id = "ID135240000000099") {
  return std::string("<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
                     "<evento versao=\"1.00\">"
         "<infEvento Id=\"ID210210") + chave + "01\"><cOrgao>91</cOrgao><tpAmb>2</tpAmb><CNPJ>34567891000184</CNPJ>"
         "<chNFe>" + chave + "</chNFe><dhEvento>2024-03-12T07:59:00-03:00</dhEvento><tpEvento>210210</tpEvento>"
         "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Ciencia da "
         "Operacao</descEvento></detEvento></infEvento></evento><retEvento versao=\"1.00\"><infEvento Id=\"" + id +
         "\"><tpAmb>2</tpAmb><cStat>135</cStat><chNFe>" + chave + "</chNFe><tpEvento>210210</tpEvento>"
         "<nSeqEvento>1</nSeqEvento><dhRegEvento>2024-03-12T08:00:00-03:00</dhRegEvento><nProt>135240000000099"
         "</nProt></infEvento></retEvento></procEventoNFe>";
}

// The gzip file of the text (one member), made with zlib's own writer.
inline std::string Gzip(const std::string& texto) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string saida(deflateBound(&z, texto.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(texto.data()));
  z.avail_in = static_cast<uInt>(texto.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  deflate(&z, Z_FINISH);
  saida.resize(z.total_out);
  deflateEnd(&z);
  return saida;
}

// A docZip element of the answer with its content as given (Base64 text).
inline std::string DocZipTexto(int nsu, const std::string& schema, const std::string& base64) {
  std::string numero = std::to_string(nsu);
  numero.insert(0, 15 - numero.size(), '0');
  return "<docZip NSU=\"" + numero + "\" schema=\"" + schema + "\">" + base64 + "</docZip>";
}

// A docZip element of the answer carrying the document as the service sends it.
inline std::string DocZip(int nsu, const std::string& schema, const std::string& xml) {
  return DocZipTexto(nsu, schema, Base64Encode(Gzip(xml)));
}

// The service's SOAP answer (138) with the docZip elements given; prologo goes before the
// envelope and motivo is xMotivo's content, both as given.
inline std::string Resposta(const std::string& docZips, const std::string& prologo = "",
                            const std::string& motivo = "Documento(s) localizado(s)") {
  return prologo +
         "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
         "<nfeDistDFeInteresseResponse xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe\">"
         "<nfeDistDFeInteresseResult><retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\">"
         "<tpAmb>2</tpAmb><verAplic>teste</verAplic><cStat>138</cStat><xMotivo>" +
         motivo +
         "</xMotivo><dhResp>2024-03-12T08:00:00-03:00</dhResp><ultNSU>000000000000051</ultNSU>"
         "<maxNSU>000000000000051</maxNSU>" +
         (docZips.empty() ? std::string() : "<loteDistDFeInt>" + docZips + "</loteDistDFeInt>") +
         "</retDistDFeInt></nfeDistDFeInteresseResult></nfeDistDFeInteresseResponse></soap:Body></soap:Envelope>";
}

// An internal subset declaring entity a as the text of `tamanho` letters, for the root
// element named: with &a; named n times a text of n * tamanho characters.
inline std::string DtdEntidade(const std::string& raiz, std::size_t tamanho) {
  return "<!DOCTYPE " + raiz + " [<!ENTITY a \"" + std::string(tamanho, 'x') + "\">]>";
}

// The reference &a; n times.
inline std::string Referencias(std::size_t n) {
  std::string texto;
  texto.reserve(3 * n);
  for (std::size_t i = 0; i < n; ++i) texto += "&a;";
  return texto;
}

}  // namespace dfe
