/*
 * Reads the task driver's command line into TTarefaSwitches. Each argument goes through
 * Interpreta, which splits name from value and checks the value against the verification list or
 * as a positive id. The first bad argument stops the loop with Erro set, and only after all are
 * read are the combination rules checked. PrintTarefaUsage lists the same kinds from
 * VerificacoesOutrosTipos.
 */
#include "driver/TarefaSwitches.h"

#include <charconv>

#include "common/Utf8Text.h"
#include "tasks/VerificacoesOutrosTipos.h"

namespace {

// The kind as the list names it, whatever the letter case given; empty for no kind.
std::string TipoVerificacao(const std::string& texto) {
  for (const TVerificacaoTipo& verificacao : VerificacoesOutrosTipos())
    if (UpperCase(verificacao.Nome) == UpperCase(texto)) return verificacao.Nome;
  return {};
}

std::optional<int> Identificador(const std::string& texto) {
  int valor = 0;
  const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  // The whole text must be digits of a positive int: "12a", "0", "-3", "+5" and numbers beyond int
  // all give none.
  if (erro != std::errc() || fim != texto.data() + texto.size() || valor <= 0) return std::nullopt;
  return valor;
}

void Interpreta(TTarefaSwitches& switches, const std::string& argumento) {
  // "--help" loses two characters and "/?" or "-h" one, leaving "help", "?" or "h"; only the name
  // is upper-cased, and the value is kept as typed.
  const std::string texto = argumento.rfind("--", 0) == 0 ? argumento.substr(2) : argumento.substr(1);
  const std::size_t igual = texto.find('=');
  const std::string nome = UpperCase(texto.substr(0, igual));
  const std::string valor = igual == std::string::npos ? std::string() : texto.substr(igual + 1);
  if (nome == "HELP" || nome == "H" || nome == "?") {
    switches.Help = true;
  } else if (nome == "VERIFICA" && !TipoVerificacao(valor).empty()) {
    switches.Verifica = TipoVerificacao(valor);
  } else if (nome == "EXECUTA" && Identificador(valor)) {
    switches.Executa = Identificador(valor);
  } else if (nome == "FORCAR" && igual == std::string::npos) {
    switches.Forcar = true;
  } else {
    switches.Erro = "argumento não reconhecido: " + argumento;
  }
}

}  // namespace

TTarefaSwitches ParseTarefaSwitches(int argc, const char* const* argv) {
  TTarefaSwitches switches;
  for (int i = 1; i < argc && switches.Erro.empty(); ++i) {
    const std::string argumento = argv[i];
    if (argumento.size() < 2 || (argumento[0] != '-' && argumento[0] != '/'))
      switches.Erro = "argumento não reconhecido: " + argumento;
    else
      Interpreta(switches, argumento);
  }
  // Equal presence means both or neither were given; a help switch skips this check and the next
  // one.
  if (switches.Erro.empty() && !switches.Help && switches.Verifica.has_value() == switches.Executa.has_value())
    switches.Erro = "informe -VERIFICA=<tipo> ou -EXECUTA=<id>";
  if (switches.Erro.empty() && switches.Forcar && !switches.Executa)
    switches.Erro = "-FORCAR vale só com -EXECUTA=<id>";
  return switches;
}

void PrintTarefaUsage(std::ostream& out) {
  out << "Uso: TirselTarefa -VERIFICA=<tipo> | -EXECUTA=<id> [-FORCAR] | -HELP\n"
         "  -VERIFICA=<tipo>  executa uma vez a verificação das tarefas do tipo:\n";
  for (const TVerificacaoTipo& verificacao : VerificacoesOutrosTipos())
    out << "                      " << verificacao.Nome << (verificacao.Operacao ? "" : " (indisponível nesta versão)")
        << "\n";
  out << "  -EXECUTA=<id>     executa o agendamento ID_AGENDAMENTO = <id> pela operação do seu tipo\n"
         "  -FORCAR           com -EXECUTA: executa de novo um agendamento já executado\n"
         "  -HELP             mostra esta ajuda\n"
         "Mesma sessão e Config.ini do serviço; log diário próprio em Log/. Saída 0 quando a\n"
         "operação teve sucesso, 1 quando não, 2 para argumentos inválidos.\n";
}
