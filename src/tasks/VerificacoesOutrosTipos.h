#pragma once

#include <string>
#include <vector>

class TDataTarefa;

// A verification operation of a kind other than backup, by the name the task driver
// takes ("-VERIFICA=InventarioAnual"). Operacao is null for a kind whose operation this
// build does not have yet.
struct TVerificacaoTipo {
  std::string Nome;
  bool (TDataTarefa::*Operacao)();
};

// The seven, in their fixed order: Registro, Arquivo, FechamentoMensal, InventarioAnual,
// Whatsapp, Notificacao, DFe.
const std::vector<TVerificacaoTipo>& VerificacoesOutrosTipos();
