/*
 * Maps each value of the three task enumerations to its enumerator's own spelling and to a
 * description, through one fixed table per enumeration. The …ToStr and DescricaoFrom… functions
 * find a row by its number and give empty text when none matches. The StrTo… functions find a row
 * by its name, with letter case ignored, and give -1 when none matches. Rows are scanned in order,
 * so the table order decides nothing unless two rows share a value or a name.
 */
#include "schedule/UnitTarefa.Tipos.h"

#include <strings.h>

#include <span>

namespace {

// One row of a table: the enumerator's number, its identifier as text, and a description that many
// rows leave empty.
struct TTextForm {
  int Value;
  const char* Name;
  const char* Descricao;
};

// #value stringizes the enumerator, so TEXT_FORM(ttaBackup, d) yields {ttaBackup, "ttaBackup", d}.
// Renaming an enumerator therefore changes the text it is stored and parsed by, and StrTo… then
// gives -1 for rows written under the old name.
#define TEXT_FORM(value, descricao) {value, #value, descricao}

// Lists every TTipoTarefa enumerator; a value left out here would print as empty text and could
// not be parsed back.
constexpr TTextForm TiposTarefa[] = {
    TEXT_FORM(ttaNenhum, "Nenhuma"),
    TEXT_FORM(ttaRegistro, "Registro de dados"),
    TEXT_FORM(ttaDepApresentacaoCliente, ""),
    TEXT_FORM(ttaDepApresentacaoContador, ""),
    TEXT_FORM(ttaArquivo, "Arquivo(s) do sistema"),
    TEXT_FORM(ttaBackup, "Backup de segurança"),
    TEXT_FORM(ttaDepMovimentacaoEstoqueDia, ""),
    TEXT_FORM(ttaDepResumoDiarioPedidosVenda, ""),
    TEXT_FORM(ttaDepResumoDiarioQtdMinEstoque, ""),
    TEXT_FORM(ttaDepPermissaoVerificada, ""),
    TEXT_FORM(ttaDepPermissaoConcedida, ""),
    TEXT_FORM(ttaDepOperacaoLimiteDesconto, ""),
    TEXT_FORM(ttaDepPedidoVendaLimiteDesconto, ""),
    TEXT_FORM(ttaFechamentoMensal, "Fechamento mensal"),
    TEXT_FORM(ttaInventarioAnual, "Inventário anual"),
    TEXT_FORM(ttaApiTirsel, "Comando: Tirsel"),
    TEXT_FORM(ttaApiWhatsapp, "Envio de mensagens Whatsapp"),
    TEXT_FORM(ttaNotificacao, "Envio e verificação de notificações do sistema"),
    TEXT_FORM(ttaDFe, "Distribuição de DFe"),
    TEXT_FORM(ttaDepLog, ""),
    TEXT_FORM(ttaDepOne, ""),
    TEXT_FORM(ttaEgg, ""),
};

// Every schedule kind has an empty description, and nothing here reads descriptions for this
// table.
constexpr TTextForm TiposAgendamento[] = {
    TEXT_FORM(tagNenhum, ""), TEXT_FORM(tagUnico, ""),  TEXT_FORM(tagDiario, ""),
    TEXT_FORM(tagSemanal, ""), TEXT_FORM(tagMensal, ""), TEXT_FORM(tagAnual, ""),
};

// Only the defined commands appear, so the unused numbers 1, 31 and 32 find no row and
// ComandoToStr gives empty text for them.
constexpr TTextForm Comandos[] = {
    TEXT_FORM(cmdNenhum, ""),
    TEXT_FORM(cmdDepApresentacaoClienteEnviarMensagem, ""),
    TEXT_FORM(cmdDepApresentacaoContadorEnviarMensagem, ""),
    TEXT_FORM(cmdBackupExecutar, ""),
    TEXT_FORM(cmdBackupEnviarAviso, ""),
    TEXT_FORM(cmdBackupEnviarEmail, ""),
    TEXT_FORM(cmdArquivoVerificar, "Arquivo: Verificar"),
    TEXT_FORM(cmdArquivoBaixar, "Arquivo: Baixar"),
    TEXT_FORM(cmdArquivoInstalar, "Arquivo: Instalar"),
    TEXT_FORM(cmdArquivoEnviarAviso, "Arquivo: Enviar mensagem"),
    TEXT_FORM(cmdArquivoEnviarEmail, "Arquivo: Enviar email"),
    TEXT_FORM(cmdDepMovimentacaoEstoqueDiaEnviarMensagem, ""),
    TEXT_FORM(cmdDepResumoDiarioPedidosVendaEnviarAviso, ""),
    TEXT_FORM(cmdDepResumoDiarioPedidosVendaEnviarEmail, ""),
    TEXT_FORM(cmdDepResumoDiarioQtdMinEstoqueEnviarAviso, ""),
    TEXT_FORM(cmdDepResumoDiarioQtdMinEstoqueEnviarEmail, ""),
    TEXT_FORM(cmdDepPermissaoVerificadaEnviarAviso, ""),
    TEXT_FORM(cmdDepPermissaoVerificadaEnviarEmail, ""),
    TEXT_FORM(cmdDepPermissaoConcedidaEnviarAviso, ""),
    TEXT_FORM(cmdDepPermissaoConcedidaEnviarEmail, ""),
    TEXT_FORM(cmdDepOperacaoLimiteDescontoEnviarAviso, ""),
    TEXT_FORM(cmdDepOperacaoLimiteDescontoEnviarEmail, ""),
    TEXT_FORM(cmdDepPedidoVendaLimiteDescontoEnviarAviso, ""),
    TEXT_FORM(cmdDepPedidoVendaLimiteDescontoEnviarEmail, ""),
    TEXT_FORM(cmdFechamentoMensalExecutar, ""),
    TEXT_FORM(cmdFechamentoMensalEnviarAviso, ""),
    TEXT_FORM(cmdFechamentoMensalEnviarEmail, ""),
    TEXT_FORM(cmdInventarioAnualExecutar, ""),
    TEXT_FORM(cmdInventarioAnualEnviarAviso, ""),
    TEXT_FORM(cmdInventarioAnualEnviarEmail, ""),
    TEXT_FORM(cmdApiTirselEnviarComando, ""),
    TEXT_FORM(cmdApiWhatsappEnviarMensagem, ""),
    TEXT_FORM(cmdNotificacaoEnviarNotificacao, ""),
    TEXT_FORM(cmdBackupEnviarNuvem, ""),
    TEXT_FORM(cmdBackupGerarCopia, ""),
    TEXT_FORM(cmdDFeDistribuicaoExecutar, ""),
    TEXT_FORM(cmdBackupRestaurar, ""),
    TEXT_FORM(cmdBackupRestaurarZip, ""),
    TEXT_FORM(cmdArquivoLimparLog, ""),
    TEXT_FORM(cmdNotificacaoVerificacao, ""),
    TEXT_FORM(cmdApiWhatsappChecarNumero, ""),
    TEXT_FORM(cmdRegistroRegistrarNumero, ""),
    TEXT_FORM(cmdEggLoveYou, ""),
};

#undef TEXT_FORM

// Linear scan; the first row whose number matches wins. nullptr means the number names no row.
const TTextForm* ByValue(std::span<const TTextForm> forms, int value) {
  for (const TTextForm& form : forms)
    if (form.Value == value) return &form;
  return nullptr;
}

// strcasecmp ignores ASCII letter case, so "TTABACKUP" gives ttaBackup's 5. Empty or unknown text
// matches no Name and gives -1.
int ByName(std::span<const TTextForm> forms, const std::string& text) {
  for (const TTextForm& form : forms)
    if (::strcasecmp(form.Name, text.c_str()) == 0) return form.Value;
  return -1;
}

std::string NameOf(std::span<const TTextForm> forms, int value) {
  const TTextForm* form = ByValue(forms, value);
  // A missing row yields an empty string rather than a null pointer turned into a string.
  return form ? form->Name : "";
}

std::string DescricaoOf(std::span<const TTextForm> forms, int value) {
  const TTextForm* form = ByValue(forms, value);
  return form ? form->Descricao : "";
}

}  // namespace

std::string TipoTarefaToStr(TTipoTarefa value) { return NameOf(TiposTarefa, value); }
std::string TipoAgendamentoToStr(TTipoAgendamento value) { return NameOf(TiposAgendamento, value); }
std::string ComandoToStr(TComando value) { return NameOf(Comandos, value); }

// -1 cast to an enum with a fixed int base is a valid value of that type, yet it equals no
// enumerator, so callers' comparisons all fail.
TTipoTarefa StrToTipoTarefa(const std::string& text) { return static_cast<TTipoTarefa>(ByName(TiposTarefa, text)); }
TTipoAgendamento StrToTipoAgendamento(const std::string& text) {
  return static_cast<TTipoAgendamento>(ByName(TiposAgendamento, text));
}
TComando StrToComando(const std::string& text) { return static_cast<TComando>(ByName(Comandos, text)); }

std::string DescricaoFromTipoTarefa(TTipoTarefa value) { return DescricaoOf(TiposTarefa, value); }
std::string DescricaoFromComando(TComando value) { return DescricaoOf(Comandos, value); }
