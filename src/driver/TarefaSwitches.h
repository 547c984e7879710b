#pragma once

#include <optional>
#include <ostream>
#include <string>

// The command line of the task driver. A switch is a word after "-" or "/", in any letter
// case; its value follows "=".
//
//   HELP                 lists the switches (also "--help", "-h", "/?")
//   VERIFICA=<tipo>      runs the verification operation of that kind once:
//                        Registro, Arquivo, FechamentoMensal, InventarioAnual, Whatsapp,
//                        Notificacao or DFe (any letter case)
//   EXECUTA=<id>         loads the schedule row ID_AGENDAMENTO = <id> into a task and
//                        hands it to the execution operation of its kind
//   FORCAR               with EXECUTA: runs the row even when it was already executed
//
// Exactly one of VERIFICA and EXECUTA, FORCAR only with EXECUTA; anything else is a usage
// error.
struct TTarefaSwitches {
  bool Help = false;
  std::optional<std::string> Verifica;  // the kind's name as the list writes it
  std::optional<int> Executa;
  bool Forcar = false;
  // Set when the command line is not one this program takes.
  std::string Erro;
};

TTarefaSwitches ParseTarefaSwitches(int argc, const char* const* argv);
void PrintTarefaUsage(std::ostream& out);
