#include "tasks/VerificacoesOutrosTipos.h"

#include "tasks/UnitTarefa.Data.h"

const std::vector<TVerificacaoTipo>& VerificacoesOutrosTipos() {
  static const std::vector<TVerificacaoTipo> verificacoes = {
      {"Registro", nullptr},
      {"Arquivo", &TDataTarefa::VerificaTarefasArquivo},
      {"FechamentoMensal", nullptr},
      {"InventarioAnual", &TDataTarefa::VerificaTarefasInventarioAnual},
      {"Whatsapp", nullptr},
      {"Notificacao", &TDataTarefa::VerificaTarefasNotificacao},
      {"DFe", nullptr},
  };
  return verificacoes;
}
