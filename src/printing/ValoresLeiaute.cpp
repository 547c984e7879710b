/*
 * Checks every numeric field a printout shows against its XSD decimal type. CamposNumericos lists
 * the totals, transport, billing, each item's fields and each payment and instalment, each with a
 * readable name and a reference to its value. ConfereValoresFiscais stops at the first value
 * CabeNoTipo rejects and quotes it as shortened by ValorNaLinha.
 */
#include "printing/ValoresLeiaute.h"

#include <vector>

namespace {

struct TCampoNumerico {
  std::string Nome;
  // This is a reference into the document, so the list must not outlive the TDocumentoFiscal it
  // was built from.
  const std::string& Valor;
  TTipoDecimal Tipo;
};

bool SoAlgarismos(const std::string& texto, std::size_t inicio, std::size_t fim) {
  for (std::size_t i = inicio; i < fim; ++i) {
    if (texto[i] < '0' || texto[i] > '9') return false;
  }
  return true;
}

// The value as the refusal's line shows it: short, and one line.
std::string ValorNaLinha(const std::string& valor) {
  constexpr std::size_t kMaximo = 32;
  std::size_t fim = valor.size();
  if (fim > kMaximo) {
    fim = kMaximo;
    while (fim > 0 && (static_cast<unsigned char>(valor[fim]) & 0xC0) == 0x80) --fim;
  }
  std::string linha = valor.substr(0, fim);
  for (char& c : linha) {
    // Control characters, line breaks included, become "?" so the message stays on one line.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  if (fim < valor.size()) linha += "…";
  return linha;
}

std::string Ordinal(const char* nome, const char* grupo, std::size_t indice) {
  // Counted from 1: index 0 of "vProd" in "item" gives "vProd (item 1)".
  return std::string(nome) + " (" + grupo + " " + std::to_string(indice + 1) + ")";
}

void CamposDoItem(const TItemFiscal& item, std::size_t indice, std::vector<TCampoNumerico>& campos) {
  const auto campo = [&](const char* nome, const std::string& valor, TTipoDecimal tipo) {
    campos.push_back({Ordinal(nome, "item", indice), valor, tipo});
  };
  campo("qCom", item.Quantidade, kDec_1104v);
  campo("vUnCom", item.ValorUnitario, kDec_1110v);
  campo("vProd", item.ValorTotal, kDec_1302);
  campo("vDesc", item.Desconto, kDec_1302);
  campo("vBC", item.BaseICMS, kDec_1302);
  campo("vICMS", item.ValorICMS, kDec_1302);
  campo("pICMS", item.AliquotaICMS, kDec_0302a04);
  campo("vIPI", item.ValorIPI, kDec_1302);
  campo("pIPI", item.AliquotaIPI, kDec_0302a04);
}

std::vector<TCampoNumerico> CamposNumericos(const TDocumentoFiscal& d) {
  const TTotaisFiscal& t = d.Totais;
  std::vector<TCampoNumerico> campos = {
      {"vBC", t.BaseICMS, kDec_1302},        {"vICMS", t.ValorICMS, kDec_1302},
      {"vBCST", t.BaseICMSST, kDec_1302},    {"vST", t.ValorICMSST, kDec_1302},
      {"vProd", t.ValorProdutos, kDec_1302}, {"vFrete", t.Frete, kDec_1302},
      {"vSeg", t.Seguro, kDec_1302},         {"vDesc", t.Desconto, kDec_1302},
      {"vOutro", t.Outros, kDec_1302},       {"vIPI", t.ValorIPI, kDec_1302},
      {"vNF", t.ValorNota, kDec_1302},       {"vTotTrib", t.TributosAprox, kDec_1302},
      {"vTroco", d.Troco, kDec_1302},        {"qVol", d.Transporte.Quantidade, kVolumes},
      {"pesoB", d.Transporte.PesoBruto, kDec_1203},
      {"pesoL", d.Transporte.PesoLiquido, kDec_1203},
      {"vOrig (fatura)", d.FaturaOriginal, kDec_1302},
      {"vDesc (fatura)", d.FaturaDesconto, kDec_1302},
      {"vLiq (fatura)", d.FaturaLiquido, kDec_1302},
  };
  for (std::size_t i = 0; i < d.Itens.size(); ++i) CamposDoItem(d.Itens[i], i, campos);
  for (std::size_t i = 0; i < d.Pagamentos.size(); ++i) {
    campos.push_back({Ordinal("vPag", "pagamento", i), d.Pagamentos[i].Valor, kDec_1302});
  }
  for (std::size_t i = 0; i < d.Duplicatas.size(); ++i) {
    campos.push_back({Ordinal("vDup", "duplicata", i), d.Duplicatas[i].Valor, kDec_1302});
  }
  return campos;
}

}  // namespace

bool CabeNoTipo(const std::string& valor, TTipoDecimal tipo) {
  const std::size_t ponto = valor.find('.');
  const std::size_t fimInteiros = ponto == std::string::npos ? valor.size() : ponto;
  // A value fails with no integer digits, as in ".5", or with a non-digit before the point, as in
  // "-1".
  if (fimInteiros == 0 || !SoAlgarismos(valor, 0, fimInteiros)) return false;
  const std::size_t zeros = valor.find_first_not_of('0');
  // Leading zeros do not count: "0001234.50" has 4 significant digits, and "000" has none.
  const std::size_t significativos = zeros >= fimInteiros ? 0 : fimInteiros - zeros;
  if (significativos > static_cast<std::size_t>(tipo.Inteiros)) return false;
  if (ponto == std::string::npos) return true;
  const std::size_t decimais = valor.size() - ponto - 1;
  // The point needs at least one digit after it, so "12." fails. It also needs no more decimals
  // than the type allows and digits only, so "1.2.3" fails. kVolumes, with 0 decimals, accepts no
  // point at all.
  return decimais > 0 && decimais <= static_cast<std::size_t>(tipo.Decimais) &&
         SoAlgarismos(valor, ponto + 1, valor.size());
}

bool ConfereValoresFiscais(const TDocumentoFiscal& documento, std::string& erro) {
  for (const TCampoNumerico& campo : CamposNumericos(documento)) {
    // Empty values pass, because they are fields the XML leaves out.
    if (campo.Valor.empty() || CabeNoTipo(campo.Valor, campo.Tipo)) continue;
    erro = "Valor fora do leiaute em " + campo.Nome + ": " + ValorNaLinha(campo.Valor);
    return false;
  }
  return true;
}
