#pragma once

#include <string>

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

}  // namespace dfe
