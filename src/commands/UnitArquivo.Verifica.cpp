#include "commands/UnitArquivo.Data.h"

#include <string>

#include "commands/ApiWebConfig.h"
#include "commands/ApiWebResposta.h"
#include "commands/ArquivosGerenciados.h"
#include "commands/RegistroMarcador.h"
#include "commands/UnitTirselID.Data.h"
#include "commands/VerificaConteudoAtualizacao.h"
#include "common/ComparaVersoes.h"
#include "runtime/Folders.h"
#include "runtime/LogLines.h"
#include "runtime/Versao.h"
#include "schedule/UnitTarefa.Agendamento.Data.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Equipamento.Data.h"

namespace {

bool Branco(const std::string& texto) { return texto.find_first_not_of(" \t\r\n") == std::string::npos; }

std::string Par(const std::string& arquivo, const std::string& versao) {
  std::string texto = arquivo;
  return texto.append(" | ").append(versao);
}

// A pending download row of this computer, due at once, with the file and its address.
bool AgendaDownload(const TDataModule* dono, TDataSession& sessao, const std::string& arquivo,
                    const std::string& url) {
  TDataAgendamento agenda(dono, &sessao);
  int id = 0;
  return agenda.RegistraAgendamento(id, sessao.Equipamento().EquiptoPC.IdEquipamento, ttaArquivo, tagUnico,
                                    cmdArquivoBaixar, 0, 0) &&
         agenda.RegistraAgendamentoParametroString(id, "ARQUIVO", arquivo) &&
         agenda.RegistraAgendamentoParametroString(id, "URL", url);
}

}  // namespace

// The question carries the row's version in Versao (the version this computer was told
// to look beyond), so the API may answer by it. Names are the managed ones both ways: the
// row's before anything is sent, the answer's before anything is queued.
bool TDataArquivo::ComandoVerificaAtualizacaoArquivo(const std::string& FArquivo, const std::string& FVersao) {
  LogScope log(Name(), "ComandoVerificaAtualizacaoArquivo");
  log.Value("FArquivo", FArquivo);
  log.Value("FVersao", FVersao);
  log.Prepara("Conteudo (Arquivo)");
  const auto pedido = ArquivoGerenciado(FArquivo);
  if (!pedido) {
    log.Value("Arquivo não gerenciado", FArquivo);
    return false;
  }
  const std::string conteudo = CriptografaConteudoWeb(ConteudoAtualizacaoJson({pedido->Nome, FVersao, ""}));

  log.Executa("Envio de comando");
  TDataSession& sessao = Sessao();
  std::string resposta;
  TDataTirselID tirselId(this, &sessao);
  if (!tirselId.EnviaComando(ApiWeb::cmdAtualizaSistema, conteudo, resposta)) {
    log.Line("-Comando não enviado;");
    return false;
  }

  log.Verifica("Objeto resposta");
  const TConteudoResposta objeto = LeConteudoResposta(resposta);
  log.Verifica("Conteudo do objeto resposta");
  const TConteudoAtualizacao atual = LeConteudoAtualizacao(objeto.Conteudo);
  log.Verifica("Dados do conteudo recebido");
  log.Value("Arquivo", atual.Arquivo);
  log.Value("Versão retornada", atual.Versao);
  if (Branco(atual.Arquivo)) {
    log.Line("-Nenhum nome de arquivo retornado para atualização;");
    return false;
  }
  const auto arquivo = ArquivoGerenciado(atual.Arquivo);
  if (!arquivo) {
    log.Value("Arquivo não gerenciado", atual.Arquivo);
    return false;
  }

  log.Verifica("Agendamento de download do arquivo via URL recebida");
  // The file the answer names is the one the queued row fetches and installs.
  const std::string execucao = CaminhoGerenciado(PastaExec(), arquivo->Nome);
  if (ComparaVersoes(VersaoExe(execucao, false), atual.Versao) >= 0) {
    log.Line("-Arquivo já atualizado;");
  } else {
    log.Line("-Agendar download;");
    log.Value("Execução", Par(execucao, VersaoExe(execucao, true)));
    log.Value("Atual", Par(atual.Arquivo, atual.Versao));
    if (!AgendaDownload(this, sessao, arquivo->Nome, atual.URL)) return false;
  }

  log.Registra("Execução");
  RegistraMarcadorDoDia(sessao.ConDADOS, "EXECATUALIZACAOARQUIVOS");
  log.Result("Sim");
  return true;
}
