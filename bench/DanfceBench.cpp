// Time and peak memory of printing a month of consumer invoices: a thousand NFCe receipts
// rendered one after another to PDF, as the monthly closing does with "MensalDANFCe" = 1.
//
//   bench_danfce FOLDER [--count N]
//       Writes N (default 1000) made-up NFCe XML files to FOLDER/xml (1 to 20 items each,
//       two payments, a QR code URL), then renders each to FOLDER/pdf/<key>-nfce.pdf with
//       RenderizaDocumentoFiscal, and prints the rendering's wall and CPU time (total
//       and per receipt), the PDFs' total size and the process's peak resident memory
//       (getrusage), the XML writing left out of the times. Exit status 0 when every
//       receipt was rendered.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "printing/RenderizaDocumentoFiscal.h"

namespace fs = std::filesystem;

namespace {

const char* const kProdutos[] = {
    "Café torrado e moído 500g", "Pão de queijo congelado 1kg", "Açúcar cristal 5kg", "Feijão carioca tipo 1 1kg",
    "Arroz agulhinha tipo 1 5kg", "Óleo de soja 900ml", "Leite UHT integral 1L", "Macarrão espaguete 500g",
    "Detergente líquido neutro 500ml", "Sabão em pó 1,6kg", "Farinha de mandioca torrada 1kg", "Biscoito de polvilho 100g",
};

// Computes the key's check digit by modulo 11: digits are weighted 2 to 9 from the rightmost one,
// cycling back to 2 after 9, and a remainder below 2 gives 0, otherwise 11 minus the remainder.
// For base "12": 2*2 + 1*3 = 7, remainder 7, digit 4.
std::string DigitoChave(const std::string& base) {
  int peso = 2, soma = 0;
  for (auto it = base.rbegin(); it != base.rend(); ++it) {
    soma += (*it - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int resto = soma % 11;
  return std::to_string(resto < 2 ? 0 : 11 - resto);
}

// Left-pads with zeros to digitos characters, so the value must have at most digitos digits;
// Numero(42, 5) gives "00042".
std::string Numero(int valor, int digitos) {
  std::string texto = std::to_string(valor);
  return std::string(static_cast<std::size_t>(digitos) - texto.size(), '0') + texto;
}

// Formats a whole number of cents as units, a dot and two digits: 12345 gives "123.45" and 5 gives
// "0.05".
std::string Centavos(long centavos) {
  return std::to_string(centavos / 100) + "." + Numero(static_cast<int>(centavos % 100), 2);
}

// One receipt of the month; the key is returned in chave.
std::string Nfce(int n, std::string& chave) {
  // The 43-digit base is built from fixed parts plus the receipt number in 9 digits and a code
  // derived from n in 8 digits, so each n gives its own key and the same key on every run.
  const std::string base = "522611" + std::string("12345678000195") + "65" + "001" + Numero(n, 9) + "1" + Numero(n * 7919 % 100000000, 8);
  chave = base + DigitoChave(base);
  // Items range from 1 (n = 20, 40, ...) to 20 (n = 19, 39, ...).
  const int itens = 1 + n % 20;
  std::string det;
  long total = 0;
  for (int i = 1; i <= itens; ++i) {
    // Unit prices fall between 150 and 4149 cents and quantities between 1 and 4; the total sums
    // every line's price times quantity, so vProd and vNF match the items.
    const long unitario = 150 + (n * 31 + i * 17) % 4000;
    const int quantidade = 1 + (n + i) % 4;
    total += unitario * quantidade;
    det += "<det nItem=\"" + std::to_string(i) + "\"><prod><cProd>" + std::to_string(789000 + i) +
           "</cProd><cEAN>SEM GTIN</cEAN><xProd>" + kProdutos[(n + i) % 12] +
           "</xProd><NCM>19012000</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>" + std::to_string(quantidade) +
           ".0000</qCom><vUnCom>" + Centavos(unitario) + "</vUnCom><vProd>" + Centavos(unitario * quantidade) +
           "</vProd><indTot>1</indTot></prod><imposto><ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>"
           "</ICMS></imposto></det>";
  }
  // Half the total (rounded down) goes to the first payment and the remainder to the second, so
  // both always add up to the total: 1001 cents splits into 500 and 501.
  const long dinheiro = total / 2;
  // Emission and receipt moments are fixed strings, so the output depends only on n.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
         "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe" + chave + "\" versao=\"4.00\"><ide><cUF>52</cUF>"
         "<natOp>Venda ao consumidor</natOp><mod>65</mod><serie>1</serie><nNF>" + std::to_string(n) +
         "</nNF><dhEmi>2026-11-05T18:42:07-03:00</dhEmi><tpNF>1</tpNF><tpEmis>1</tpEmis><tpAmb>1</tpAmb></ide>"
         "<emit><CNPJ>12345678000195</CNPJ><xNome>Comércio de Utilidades Araguaia Ltda</xNome><enderEmit><xLgr>Avenida "
         "Anhanguera</xLgr><nro>1500</nro><xBairro>Setor Central</xBairro><xMun>Goiânia</xMun><UF>GO</UF></enderEmit>"
         "<IE>104567890</IE></emit>" + det + "<total><ICMSTot><vProd>" + Centavos(total) + "</vProd><vDesc>0.00</vDesc>"
         "<vNF>" + Centavos(total) + "</vNF><vTotTrib>" + Centavos(total / 5) + "</vTotTrib></ICMSTot></total>"
         "<transp><modFrete>9</modFrete></transp><pag><detPag><tPag>01</tPag><vPag>" + Centavos(dinheiro) +
         "</vPag></detPag><detPag><tPag>17</tPag><vPag>" + Centavos(total - dinheiro) + "</vPag></detPag></pag>"
         "</infNFe><infNFeSupl><qrCode><![CDATA[https://nfeweb.sefaz.go.gov.br/nfeweb/sites/nfce/danfeNFCe?p=" + chave +
         "|2|1|1|A1B2C3D4E5F60718293A4B5C6D7E8F9012345678]]></qrCode><urlChave>www.sefaz.go.gov.br/nfce/consulta"
         "</urlChave></infNFeSupl></NFe><protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb><chNFe>" + chave +
         "</chNFe><dhRecbto>2026-11-05T18:42:09-03:00</dhRecbto><nProt>1522600" + Numero(n, 8) +
         "</nProt><cStat>100</cStat></infProt></protNFe></nfeProc>";
}

// std::clock counts the CPU time of the whole process, so the figure covers all of its threads.
double Cpu() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "uso: %s PASTA [--count N]\n", argv[0]);
    return 2;
  }
  const fs::path pasta = argv[1];
  int quantidade = 1000;
  // --count is read only as the second and third arguments; anything else keeps 1000.
  if (argc >= 4 && std::string(argv[2]) == "--count") quantidade = std::atoi(argv[3]);
  fs::create_directories(pasta / "xml");
  fs::create_directories(pasta / "pdf");

  std::vector<std::pair<std::string, std::string>> arquivos;  // xml, pdf
  // All XML files are written before the clocks start, so the times cover rendering alone.
  for (int n = 1; n <= quantidade; ++n) {
    std::string chave;
    const std::string xml = (pasta / "xml" / (std::to_string(n) + "-nfce.xml")).string();
    // The temporary stream is closed at the end of the statement, so each file is complete before
    // rendering reads it.
    std::ofstream(xml) << Nfce(n, chave);
    // The PDF is named by the receipt's key, which Nfce has just filled in.
    arquivos.emplace_back(xml, (pasta / "pdf" / (chave + "-nfce.pdf")).string());
  }

  const TOpcoesDanfe opcoes;
  const auto inicio = std::chrono::steady_clock::now();
  const double cpuInicio = Cpu();
  int falhas = 0;
  // A failed receipt is counted and reported, and the loop goes on with the next one.
  for (const auto& [xml, pdf] : arquivos) {
    std::string erro;
    if (!RenderizaDocumentoFiscal(xml, pdf, opcoes, erro)) {
      ++falhas;
      std::fprintf(stderr, "falhou: %s: %s\n", xml.c_str(), erro.c_str());
    }
  }
  const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  const double cpu = Cpu() - cpuInicio;

  std::uintmax_t bytes = 0;
  // Sums the size of every file in the pdf folder after rendering.
  for (const auto& arquivo : fs::directory_iterator(pasta / "pdf")) bytes += arquivo.file_size();
  rusage uso{};
  // ru_maxrss is the peak resident set in kilobytes on Linux, hence the division by 1024 for MiB.
  getrusage(RUSAGE_SELF, &uso);
  std::printf("DANFE NFC-e: %d recibos, %d falhas\n", quantidade, falhas);
  std::printf("tempo: %.2f s (%.2f ms por recibo), CPU %.2f s\n", segundos, 1000.0 * segundos / quantidade, cpu);
  std::printf("PDFs: %.1f MiB (%.1f KiB por recibo)\n", static_cast<double>(bytes) / (1024.0 * 1024.0),
              static_cast<double>(bytes) / 1024.0 / quantidade);
  std::printf("memória de pico: %.1f MiB\n", static_cast<double>(uso.ru_maxrss) / 1024.0);
  // Exit status is 1 if any receipt failed.
  return falhas == 0 ? 0 : 1;
}
