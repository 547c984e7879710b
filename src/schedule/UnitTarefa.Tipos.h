#pragma once

#include <string>

// The enumerations of tasks and schedules. Schedule rows store a value by its
// enumerator's name (its text form), never by its number; the numbers matter only where
// a parameter name carries one ("TarefaAgendamentoHoraComando4").
//
// The StrTo... functions compare names with letter case ignored and give -1 for a text
// that names no value: -1 is no enumerator, so every caller reads it as none of the
// values it expects. The ...ToStr functions give empty text for a number that names no
// value.

// Kind of task; each kind has one TAREFA row.
enum TTipoTarefa : int {
  ttaNenhum = 0,
  ttaRegistro = 1,
  ttaDepApresentacaoCliente = 2,
  ttaDepApresentacaoContador = 3,
  ttaArquivo = 4,
  ttaBackup = 5,
  ttaDepMovimentacaoEstoqueDia = 6,
  ttaDepResumoDiarioPedidosVenda = 7,
  ttaDepResumoDiarioQtdMinEstoque = 8,
  ttaDepPermissaoVerificada = 9,
  ttaDepPermissaoConcedida = 10,
  ttaDepOperacaoLimiteDesconto = 11,
  ttaDepPedidoVendaLimiteDesconto = 12,
  ttaFechamentoMensal = 13,
  ttaInventarioAnual = 14,
  ttaApiTirsel = 15,
  ttaApiWhatsapp = 16,
  ttaNotificacao = 17,
  ttaDFe = 18,
  ttaDepLog = 19,
  ttaDepOne = 20,
  ttaEgg = 21,
};

// Kind of schedule: a label stored with the row to find it again; nothing repeats a row
// by itself.
enum TTipoAgendamento : int {
  tagNenhum = 0,
  tagUnico = 1,
  tagDiario = 2,
  tagSemanal = 3,
  tagMensal = 4,
  tagAnual = 5,
};

// The step a schedule row asks for. The numbers have gaps (1, 31 and 32 are unused).
enum TComando : int {
  cmdNenhum = 0,
  cmdDepApresentacaoClienteEnviarMensagem = 2,
  cmdDepApresentacaoContadorEnviarMensagem = 3,
  cmdBackupExecutar = 4,
  cmdBackupEnviarAviso = 5,
  cmdBackupEnviarEmail = 6,
  cmdArquivoVerificar = 7,
  cmdArquivoBaixar = 8,
  cmdArquivoInstalar = 9,
  cmdArquivoEnviarAviso = 10,
  cmdArquivoEnviarEmail = 11,
  cmdDepMovimentacaoEstoqueDiaEnviarMensagem = 12,
  cmdDepResumoDiarioPedidosVendaEnviarAviso = 13,
  cmdDepResumoDiarioPedidosVendaEnviarEmail = 14,
  cmdDepResumoDiarioQtdMinEstoqueEnviarAviso = 15,
  cmdDepResumoDiarioQtdMinEstoqueEnviarEmail = 16,
  cmdDepPermissaoVerificadaEnviarAviso = 17,
  cmdDepPermissaoVerificadaEnviarEmail = 18,
  cmdDepPermissaoConcedidaEnviarAviso = 19,
  cmdDepPermissaoConcedidaEnviarEmail = 20,
  cmdDepOperacaoLimiteDescontoEnviarAviso = 21,
  cmdDepOperacaoLimiteDescontoEnviarEmail = 22,
  cmdDepPedidoVendaLimiteDescontoEnviarAviso = 23,
  cmdDepPedidoVendaLimiteDescontoEnviarEmail = 24,
  cmdFechamentoMensalExecutar = 25,
  cmdFechamentoMensalEnviarAviso = 26,
  cmdFechamentoMensalEnviarEmail = 27,
  cmdInventarioAnualExecutar = 28,
  cmdInventarioAnualEnviarAviso = 29,
  cmdInventarioAnualEnviarEmail = 30,
  cmdApiTirselEnviarComando = 33,
  cmdApiWhatsappEnviarMensagem = 34,
  cmdNotificacaoEnviarNotificacao = 35,
  cmdBackupEnviarNuvem = 36,
  cmdBackupGerarCopia = 37,
  cmdDFeDistribuicaoExecutar = 38,
  cmdBackupRestaurar = 39,
  cmdBackupRestaurarZip = 40,
  cmdArquivoLimparLog = 41,
  cmdNotificacaoVerificacao = 42,
  cmdApiWhatsappChecarNumero = 43,
  cmdRegistroRegistrarNumero = 44,
  cmdEggLoveYou = 45,
};

// Situation of a task or schedule; new objects hold sitNenhum and nothing changes it.
enum TSituacao : int {
  sitNenhum = 0,
  sitEmDia = 1,
  sitReagendada = 2,
  sitEmAtraso = 3,
};

std::string TipoTarefaToStr(TTipoTarefa value);
std::string TipoAgendamentoToStr(TTipoAgendamento value);
std::string ComandoToStr(TComando value);

TTipoTarefa StrToTipoTarefa(const std::string& text);
TTipoAgendamento StrToTipoAgendamento(const std::string& text);
TComando StrToComando(const std::string& text);

// The task kind's description, which names its TAREFA row when the row is created;
// empty for the kinds without one.
std::string DescricaoFromTipoTarefa(TTipoTarefa value);
// The command's description, written into the schedule row's DESCRICAO; empty for most.
std::string DescricaoFromComando(TComando value);
