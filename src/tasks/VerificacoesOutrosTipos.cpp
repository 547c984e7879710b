/*
 * Holds the fixed table that maps each non-backup verification name to its TDataTarefa member. It
 * is built once, on the first call, as a function-local static that C++ initializes only once even
 * across threads, and is returned by reference.
 */
#include "tasks/VerificacoesOutrosTipos.h"

#include "tasks/UnitTarefa.Data.h"

const std::vector<TVerificacaoTipo>& VerificacoesOutrosTipos() {
  static const std::vector<TVerificacaoTipo> verificacoes = {
      {"Registro", &TDataTarefa::VerificaTarefasRegistro},
      {"Arquivo", &TDataTarefa::VerificaTarefasArquivo},
      {"FechamentoMensal", &TDataTarefa::VerificaTarefasFechamentoMensal},
      {"InventarioAnual", &TDataTarefa::VerificaTarefasInventarioAnual},
      {"Whatsapp", &TDataTarefa::VerificaTarefasWhatsapp},
      {"Notificacao", &TDataTarefa::VerificaTarefasNotificacao},
      {"DFe", &TDataTarefa::VerificaTarefasDFe},
  };
  return verificacoes;
}
