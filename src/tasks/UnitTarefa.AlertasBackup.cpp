// The backup alerts: each kind of incident is evaluated, its row in SYSTEM_BACKUP_ALERTA
// opened or closed, and the shop told once of each opening and of each end.
#include <exception>
#include <optional>
#include <string>

#include "common/Clock.h"
#include "runtime/LogLines.h"
#include "session/ServiceTables.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Empresa.Data.h"
#include "session/UnitSession.Equipamento.Data.h"
#include "session/UnitSession.Parametro.Data.h"
#include "tasks/BackupAlertCheck.h"
#include "tasks/BackupAlertMail.h"
#include "tasks/BackupAlertStore.h"
#include "tasks/UnitTarefa.Data.h"

namespace {

// The delay before a failed mail is tried again: 3600 seconds, one hour.
constexpr std::int64_t kEsperaReenvioSegundos = 60 * 60;

// One pass over the incidents of one computer.
struct TPassagemAlertas {
  const LogScope& Log;
  const TDataModule* Dono;
  TDataSession& Sessao;
  TMemoriaAlertas& Memoria;
  const TContextoAlertas& Contexto;
  BackupAlertStore Store;
  std::optional<std::string> Endereco;  // read at the first mail of the pass

  // Sends the incident's opening or recovery mail unless its last failure is less than an
  // hour old. True when it went out.
  bool Avisa(const std::string& tipo, const TIncidenteAlerta& incidente, bool recuperacao) {
    // Failures are remembered per computer, incident kind and direction, so a failed opening mail
    // does not hold back a recovery mail of the same kind.
    const std::string chave = AlertaChaveEnvio(Contexto.IdEquipamento, tipo, recuperacao);
    const auto falha = Memoria.FalhaEnvio.find(chave);
    // For example, a failure at 10:00 seen at 10:40 gives 2400 < 3600, so the mail is postponed;
    // at 11:00 the gap is 3600, not less, so it is tried.
    if (falha != Memoria.FalhaEnvio.end() && SecondsBetween(Now(), falha->second) < kEsperaReenvioSegundos) {
      Log.Line("-Aviso de " + tipo + " adiado: o último envio falhou em " + FormatDataHora(falha->second) + ";");
      return false;
    }
    // The address is looked up at most once per pass, and later mails of the pass reuse it.
    if (!Endereco) Endereco = EnderecoAviso(Sessao);
    // This text is what gets logged when the address is empty; when a send fails, the line logs
    // whatever erro holds after EnviaAviso.
    std::string erro = "nenhum endereço de email válido (parâmetro BackupEmail ou email da empresa)";
    // An empty address skips sending and takes the failure path, so it too is retried only after
    // an hour.
    if (!Endereco->empty() && EnviaAviso(Dono, Sessao, Aviso(tipo, incidente, recuperacao), *Endereco, erro)) {
      Memoria.FalhaEnvio.erase(chave);
      Log.Line(std::string(recuperacao ? "-Aviso de normalização enviado = " : "-Alerta de backup enviado = ")
                   .append(tipo)
                   .append(" para ")
                   .append(*Endereco)
                   .append(";"));
      return true;
    }
    // Records the failure time that gates the next attempt for this key.
    Memoria.FalhaEnvio[chave] = Now();
    Log.Line("-Não foi possível enviar o aviso de " + tipo + ", nova tentativa em uma hora = " + erro + ";");
    return false;
  }

  // Builds the mail from the incident, the pass context and the session's computer name, database
  // and company name.
  TAvisoAlerta Aviso(const std::string& tipo, const TIncidenteAlerta& incidente, bool recuperacao) const {
    TAvisoAlerta aviso;
    aviso.Recuperacao = recuperacao;
    aviso.Tipo = tipo;
    aviso.Descricao = incidente.Mensagem;
    aviso.Aberto = incidente.Aberto;
    aviso.Agora = Contexto.Agora;
    aviso.Computador = Sessao.Equipamento().EquiptoPC.Nome;
    aviso.Banco = Sessao.ConDADOS.Params().Value("Database");
    aviso.Empresa = Sessao.Empresa().Nome();
    aviso.Verificacao = Contexto.Verificacao;
    aviso.UltimoBom = Contexto.Estado.UltimoBom;
    return aviso;
  }

  // Opens a new incident when none exists or the last one is closed, then reads it again so
  // Avisado and Aberto come from the new row. An incident already open is mailed only while it is
  // not yet told, so a failed mail is retried on later passes.
  void Falha(const TAvaliacaoAlerta& avaliacao) {
    TIncidenteAlerta incidente = Store.Le(avaliacao.Tipo);
    if (!incidente.Existe || incidente.Fechado) {
      Store.Abre(avaliacao.Tipo, avaliacao.Descricao);
      std::string descricao = avaliacao.Descricao;
      if (!descricao.empty() && descricao.back() == '.') descricao.pop_back();  // the line ends in ";"
      Log.Line("-Alerta de backup aberto = " + avaliacao.Tipo + ": " + descricao + ";");
      incidente = Store.Le(avaliacao.Tipo);
    }
    if (incidente.Avisado) return;  // told once per incident
    if (Avisa(avaliacao.Tipo, incidente, false)) Store.MarcaAvisado(avaliacao.Tipo);
  }

  // Closes an open incident. When its opening was mailed, the recovery mail must go out first; if
  // that mail fails, the incident stays open and the close is tried again on a later pass.
  void Normal(const std::string& tipo) {
    const TIncidenteAlerta incidente = Store.Le(tipo);
    if (!incidente.Existe || incidente.Fechado) return;
    // An incident the shop never heard of ends without a word.
    if (incidente.Avisado && !Avisa(tipo, incidente, true)) return;
    Store.MarcaFechado(tipo);
    Log.Line("-Alerta de backup encerrado = " + tipo + ";");
  }
};

}  // namespace

// The alerts run on every call. Retention runs only when today differs from memoria.DiaRetencao,
// and the day is stored before RetemBackups runs, so retention runs at most once a day even when
// it fails.
void TDataTarefa::VerificaAlertasBackup(TMemoriaAlertas& memoria) {
  LogScope log(Name(), "VerificaAlertasBackup");
  try {
    VerificaAlertas(memoria);
    const TDateTime hoje = DateOf(Now());
    if (hoje != memoria.DiaRetencao) {
      memoria.DiaRetencao = hoje;
      RetemBackups();
    }
  } catch (const std::exception& e) {
    log.Error(e.what());
  }
}

bool TDataTarefa::VerificaAlertas(TMemoriaAlertas& memoria) {
  LogScope log(Name(), "VerificaAlertas");
  try {
    TDataSession& sessao = Sessao();
    log.Verifica("Alertas de backup");
    // The switch defaults to 1, so the alerts are on unless the parameter is set to 0.
    if (sessao.Parametros().Parametro("BackupAlerta", 1).AsInteger() == 0) {
      log.Line("-Alertas de backup desligados (BackupAlerta = 0);");
      return false;
    }
    TContextoAlertas contexto;
    contexto.IdEquipamento = sessao.Equipamento().EquiptoPC.IdEquipamento;
    // Identifier 0 means the computer has no record, and the alert rows are keyed by this
    // identifier.
    if (contexto.IdEquipamento == 0) {
      log.Line("-Computador não registrado;");
      return false;
    }
    contexto.Horas = sessao.Parametros().Parametro("BackupAlertaHoras", 26).AsInteger();
    contexto.Verificacao = sessao.Parametros().Parametro(kParametroVerificar, kVerificarPadrao).AsInteger() != 0;
    log.Carrega("Situação dos backups");
    // The tables are ensured before any read, and the current time is taken from the database
    // rather than from this computer.
    EnsureServiceTables(ConDADOS());
    contexto.Agora = AgoraNoBanco(ConDADOS());
    contexto.Estado = LeEstadoVerificacao(ConDADOS(), contexto.IdEquipamento, contexto.Verificacao);
    TPassagemAlertas passagem{
        log, this, sessao, memoria, contexto, BackupAlertStore(ConDADOS(), contexto.IdEquipamento), std::nullopt};
    // Each evaluated kind is either opened and told, or closed; any other situation leaves its row
    // as it is.
    for (const TAvaliacaoAlerta& avaliacao : AvaliaAlertas(ConDADOS(), contexto)) {
      if (avaliacao.Situacao == TSituacaoAlerta::Falha) passagem.Falha(avaliacao);
      if (avaliacao.Situacao == TSituacaoAlerta::Normal) passagem.Normal(avaliacao.Tipo);
    }
    log.Result();
    return true;
  } catch (const std::exception& e) {
    log.Error(e.what());
    return false;
  }
}
