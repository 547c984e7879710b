/*
 * Implements the PDF probes the printing tests use: each one runs an external command-line tool
 * through RunProcess and parses its standard output. Executa is the single path to the tools. It
 * records a test failure when a tool cannot start or exits with failure, yet still returns
 * whatever output there was, so callers parse possibly empty text instead of stopping.
 * CampoPdfinfo reads one labelled pdfinfo field for the page-count and page-size probes.
 * CodigosPdf must let its render step write the PNG before zbarimg reads it.
 */
#include "printing/PdfFerramentas.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <regex>
#include <sstream>

#include "platform/ProcessRunner.h"
#include "support/BuildPaths.h"
#include "support/TempFolder.h"

namespace {

// The tool's standard output; a test failure when it did not run or failed.
std::string Executa(const std::string& programa, const std::vector<std::string>& argumentos, const char* pacote,
                    bool saidaQuatroAceita = false) {
  ProcessRequest pedido;
  pedido.Program = programa;
  pedido.Arguments = argumentos;
  pedido.CaptureStdOut = true;
  const ProcessResult resultado = RunProcess(pedido);
  if (!resultado.Started) {
    ADD_FAILURE() << programa << " não pôde ser executado (" << resultado.Error << "): instale " << pacote
                  << " (scripts/setup)";
    return {};
  }
  // Only CodigosPdf passes true here, for zbarimg, so exit code 4 is tolerated for that tool
  // alone. Any other non-success still fails the test, but the output is returned anyway.
  if (!resultado.Succeeded() && !(saidaQuatroAceita && resultado.ExitCode == 4)) {
    ADD_FAILURE() << programa << " falhou (saída " << resultado.ExitCode << "): " << resultado.StdErrTail;
  }
  return resultado.StdOut;
}

std::string CampoPdfinfo(const std::string& pdf, const std::string& campo) {
  std::istringstream linhas(Executa("pdfinfo", {pdf}, "poppler-utils"));
  for (std::string linha; std::getline(linhas, linha);) {
    // rfind from position 0 tests only for a prefix. So "Pages:" matches a line that starts with
    // that label and not one that merely contains it later.
    if (linha.rfind(campo + ":", 0) == 0) {
      // The value starts at the first non-blank after the colon: "Pages:      3" yields "3".
      const std::size_t inicio = linha.find_first_not_of(' ', campo.size() + 1);
      // A label followed only by blanks gives an empty string, which PaginasPdf maps to 0.
      return inicio == std::string::npos ? std::string() : linha.substr(inicio);
    }
  }
  // An absent field, or no output because the tool failed, also gives an empty string.
  return {};
}

}  // namespace

std::string DadosTeste(const std::string& nome) {
  // Joins the name onto the data folder that the build defines as TIRSEL_PRINTING_DATA; whether
  // the file exists is not checked.
  return (std::filesystem::path(TIRSEL_PRINTING_DATA) / nome).string();
}

std::string TextoPdf(const std::string& pdf) {
  std::string texto;
  // -layout keeps columns in place, and the trailing "-" sends the text to standard output, where
  // Executa captures it.
  for (char c : Executa("pdftotext", {"-layout", pdf, "-"}, "poppler-utils")) {
    const bool branco = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
    if (!branco) {
      texto += c;
    } else if (!texto.empty() && texto.back() != ' ') {
      texto += ' ';
    }
  }
  return texto;
}

std::string SemEspacos(const std::string& texto) {
  std::string saida;
  for (char c : texto) {
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t' && c != '\f') saida += c;
  }
  return saida;
}

int PaginasPdf(const std::string& pdf) {
  const std::string paginas = CampoPdfinfo(pdf, "Pages");
  // An empty value maps to 0; std::stoi throws if the text does not begin with a number.
  return paginas.empty() ? 0 : std::stoi(paginas);
}

std::string TamanhoPaginaPdf(const std::string& pdf) { return CampoPdfinfo(pdf, "Page size"); }

std::vector<std::string> CodigosPdf(const std::string& pdf, int pagina) {
  TempFolder pasta;
  const std::string prefixo = pasta.Path() + "pagina";
  const std::string numero = std::to_string(pagina);
  // -singlefile makes the output exactly prefixo + ".png", the path zbarimg reads next. Equal -f
  // and -l limit the render to the one page.
  Executa("pdftoppm", {"-r", "300", "-png", "-gray", "-singlefile", "-f", numero, "-l", numero, pdf, prefixo},
          "poppler-utils");
  // -q drops zbarimg's summary, so each non-empty line is one symbol.
  std::istringstream linhas(Executa("zbarimg", {"-q", prefixo + ".png"}, "zbar-tools", true));
  std::vector<std::string> codigos;
  for (std::string linha; std::getline(linhas, linha);) {
    if (!linha.empty()) codigos.push_back(linha);
  }
  return codigos;
}

int ImagensPdf(const std::string& pdf) {
  std::istringstream linhas(Executa("pdfimages", {"-list", pdf}, "poppler-utils"));
  int imagens = 0;
  for (std::string linha; std::getline(linhas, linha);) {
    // Only lines whose first non-blank character is a digit are counted, which skips the header
    // and its rule and keeps one row per image.
    if (!linha.empty() && linha.find_first_not_of(' ') != std::string::npos &&
        std::isdigit(static_cast<unsigned char>(linha[linha.find_first_not_of(' ')]))) {
      ++imagens;
    }
  }
  return imagens;
}

double TopoPalavraPdf(const std::string& pdf, const std::string& palavra) {
  // -bbox makes pdftotext write HTML with one word element per word, carrying its box; -f 1 -l 1
  // limit it to page one.
  const std::string html = Executa("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"}, "poppler-utils");
  // Group 1 captures yMin and group 2 the word's text. The pattern expects xMin before yMin within
  // the element.
  const std::regex palavraHtml(R"re(<word xMin="[^"]*" yMin="([^"]*)"[^>]*>([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), palavraHtml); it != std::sregex_iterator(); ++it) {
    // The match is exact, and the first matching word in document order wins.
    if ((*it)[2] == palavra) return std::stod((*it)[1]);
  }
  return -1.0;
}
