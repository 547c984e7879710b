#include "commands/UnitNotificacao.Tipos.h"

#include <array>
#include <cstddef>

namespace {

template <std::size_t N>
std::string Nome(const std::array<const char*, N>& nomes, int value) {
  return value >= 0 && static_cast<std::size_t>(value) < N ? nomes[static_cast<std::size_t>(value)] : "";
}

constexpr std::array<const char*, 21> kMotivos = {
    "motnotNenhum",
    "motnotOutros",
    "motnotOperacaoCriacao",
    "motnotOperacaoEdicao",
    "motnotOperacaoCancelamento",
    "motnotOperacaoExclusao",
    "motnotOperacaoVisualizada",
    "motnotOperacaoImpressao",
    "motnotOperacaoEnvioEmail",
    "motnotOperacaoEnvioWhatsapp",
    "motnotVndPedidoFinalizado",
    "motnotSrvOrdemImpressao",
    "motnotSrvOrdemAbertura",
    "motnotSrvOrdemEncerramento",
    "motnotSrvOrdemEntrega",
    "motnotVndCondicionalAbertura",
    "motnotVndCondicionalDevolucao",
    "motnotVndCondicionalConfirmacao",
    "motnotSrvOrdOticaAbertura",
    "motnotSrvOrdOticaEncerramento",
    "motnotSrvOrdOticaEntrega",
};
constexpr std::array<const char*, 5> kTipos = {"tipnotNenhum", "tipnotAviso", "tipnotEmail", "tipnotWhatsapp",
                                               "tipnotPushNotf"};
constexpr std::array<const char*, 4> kAcoes = {"actnotNenhum", "actnotGravar", "actnotEditar", "actnotEnviar"};
constexpr std::array<const char*, 3> kTiposMotivo = {"tipmotNenhum", "tipmotOutros", "tipmotOperacao"};

}  // namespace

std::string MotivoNotificacaoToString(TMotivoNotificacao value) { return Nome(kMotivos, value); }
std::string TipoNotificacaoToString(TTipoNotificacao value) { return Nome(kTipos, value); }
std::string AcaoNotificacaoToString(TAcaoNotificacao value) { return Nome(kAcoes, value); }
std::string TipoMotivoToString(TTipoMotivo value) { return Nome(kTiposMotivo, value); }

std::string FonteDadosMotivo(TMotivoNotificacao motivo) {
  switch (motivo) {
    case motnotOperacaoCriacao:
    case motnotOperacaoEdicao:
    case motnotOperacaoExclusao:
    case motnotVndCondicionalDevolucao:
    case motnotVndCondicionalConfirmacao: return "VIEW_GRID_ESTOQUE_OPERACOES";
    case motnotOperacaoVisualizada:
    case motnotOperacaoImpressao:
    case motnotOperacaoEnvioEmail:
    case motnotOperacaoEnvioWhatsapp:
    case motnotSrvOrdemImpressao: return "OPERACAO_EXECUCAO";
    case motnotVndPedidoFinalizado: return "VIEW_GRID_VENDA_PEDIDOS";
    case motnotSrvOrdemAbertura:
    case motnotSrvOrdemEncerramento:
    case motnotSrvOrdemEntrega: return "VIEW_GRID_SERVICO_ORDENS";
    case motnotVndCondicionalAbertura: return "VIEW_GRID_VENDA_CONSIGNADOS";
    case motnotSrvOrdOticaAbertura:
    case motnotSrvOrdOticaEncerramento:
    case motnotSrvOrdOticaEntrega: return "VIEW_GRID_SERVICO_ORDENS_OTICA";
    default: return "";
  }
}
