/*
 * Tests LogScope, which writes an entry line when built, value, step and error lines from its
 * calls, and an exit line when destroyed, all through the writer it is given. Captured collects
 * the lines in order so the exact sequence can be compared, including when an exception leaves the
 * scope.
 */
#include "runtime/LogLines.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>


namespace {

struct Captured {
  std::vector<std::string> Lines;
  LogScope::Writer Writer() {
    // The lambda captures this, so the Captured object must outlive every scope that holds the
    // writer.
    return [this](const std::string& line) { Lines.push_back(line); };
  }
};

void FailingOperation(Captured& log) {
  LogScope scope("DataTarefa", "VerificaTarefasBackup", log.Writer());
  scope.Verifica("Configuração de backup");
  throw std::runtime_error("falhou");
}

TEST(LogScopeTest, WritesEveryLineKindInTheSharedForms) {
  Captured log;
  {
    LogScope scope("DataEquipamento", "DadosEquipamento", log.Writer());
    scope.Value("FIdTarefa", 12);
    scope.Value("Servidor", true);
    scope.ValueDateTime("FHoraVerificacao", EncodeDateTime(2024, 1, 31, 22, 0, 0, 5));
    scope.Prepara("Dados da tarefa");
    scope.Error("sem conexão");
    scope.Result("Sim");
  }
  // Result writes its "= value;" line at the call, and the plain exit line still follows when the
  // scope closes. Booleans print as Sim, and the date keeps its milliseconds.
  EXPECT_EQ(log.Lines, (std::vector<std::string>{
                           "DataEquipamento.DadosEquipamento:",
                           "-FIdTarefa = 12;",
                           "-Servidor = Sim;",
                           "-FHoraVerificacao = 31/01/2024 22:00:00.005;",
                           "-Prepara: Dados da tarefa;",
                           "-Erro = sem conexão;",
                           "DataEquipamento.DadosEquipamento = Sim;",
                           "DataEquipamento.DadosEquipamento;",
                       }));
}

TEST(LogScopeTest, WritesTheExitLineWhenTheOperationThrows) {
  Captured log;
  // The exit line is the only line after the step, showing the destructor wrote it during
  // unwinding.
  EXPECT_THROW(FailingOperation(log), std::runtime_error);
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"DataTarefa.VerificaTarefasBackup:",
                                                 "-Verifica: Configuração de backup;",
                                                 "DataTarefa.VerificaTarefasBackup;"}));
}

}  // namespace
