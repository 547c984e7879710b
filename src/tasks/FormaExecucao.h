#pragma once

#include <functional>
#include <optional>
#include <string>

#include "schedule/UnitTarefa.Model.h"

class LogScope;

// How one execution operation words its lines and counts its attempts; they all share one
// shape (TDataTarefa::ExecutaAgendamentoComando) and differ only in these points.
struct TFormaExecucao {
  std::string Metodo;                // "ExecutaAgendamentoInventarioAnual"
  std::string LinhaComandoDefinido;  // "-Executa: comando definido;" and its variants
  bool ComandoComEspaco = false;     // "-Comando = x;" rather than "-Comando =x;"
  bool VerificaConclusao = false;    // "-Verifica: Conclusão;" in place of "-Verifica: Erro;"
  bool TentativaSemComando = false;  // an unhandled command still records an attempt
};

// The forms of the ten operations (backup and the nine others), by the kind each one
// executes; none for a kind without an operation.
std::optional<TFormaExecucao> FormaExecucao(TTipoTarefa tipo);

// Runs the row's command: true or false as the command succeeded; none when the kind does
// not handle the row's command. Errors raised pass to the shape, which logs them.
using TChamadaComando = std::function<std::optional<bool>(const TAgendamento&, const LogScope&)>;
