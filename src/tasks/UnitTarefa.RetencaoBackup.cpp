// The retention of the dated archive folders: which archives a grandfather-father-son
// rule keeps, anchored on the newest backup known to restore.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "backup/BackupFolder.h"
#include "runtime/LogLines.h"
#include "session/ServiceTables.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Equipamento.Data.h"
#include "session/UnitSession.Parametro.Data.h"
#include "tasks/BackupArchiveTree.h"
#include "tasks/BackupRetentionPlan.h"
#include "tasks/BackupVerificationState.h"
#include "tasks/UnitTarefa.Data.h"

namespace {

// The archives from this moment on are never deleted: the good backup's own archive
// carries in its name the moment its run began, a little before the backup's record.
TDateTime ProtegidoDesde(const TBackupRegistrado& bom) {
  TDateTime doNome = 0;
  if (MomentoDoNomeArquivo(std::filesystem::path(bom.Arquivo).filename().string(), doNome))
    return std::min(doNome, bom.Momento);
  return bom.Momento;
}

TRetencaoRegras LeRegras(TDataSessionParametro& parametros, const LogScope& log) {
  const TRetencaoRegras padrao;
  TRetencaoRegras regras;
  regras.Diarios = std::max(0, parametros.Parametro("BackupRetencaoDiarios", padrao.Diarios).AsInteger());
  regras.Semanais = std::max(0, parametros.Parametro("BackupRetencaoSemanais", padrao.Semanais).AsInteger());
  regras.Mensais = std::max(0, parametros.Parametro("BackupRetencaoMensais", padrao.Mensais).AsInteger());
  log.Value("BackupRetencaoDiarios", regras.Diarios);
  log.Value("BackupRetencaoSemanais", regras.Semanais);
  log.Value("BackupRetencaoMensais", regras.Mensais);
  return regras;
}

// Deletes one archive and the dated folders it leaves empty, each path logged. False
// when a file could not be deleted.
bool Apaga(const LogScope& log, const std::string& raiz, const TArquivoDatado& arquivo) {
  std::vector<std::string> removidos;
  std::string erro;
  const bool ok = ApagaArquivoDatado(arquivo, removidos, erro);
  for (const std::string& removido : removidos) log.Value("Backup apagado pela retenção", removido);
  if (!ok) {
    log.Line("-Não foi possível apagar o backup = " + erro + ";");
    return false;
  }
  for (const std::string& pasta : RemovePastasDatadasVazias(raiz, arquivo.Pasta))
    log.Value("Pasta vazia removida", pasta);
  return true;
}

}  // namespace

bool TDataTarefa::RetemBackups() {
  LogScope log(Name(), "RetemBackups");
  try {
    TDataSession& sessao = Sessao();
    log.Verifica("Pasta dos backups datados");
    const std::string raiz = PastaBackupDatada(sessao);
    log.Value("Pasta", raiz);
    const TRetencaoRegras regras = LeRegras(sessao.Parametros(), log);
    const bool verificacao = sessao.Parametros().Parametro(kParametroVerificar, kVerificarPadrao).AsInteger() != 0;

    log.Verifica("Último backup bom");
    EnsureServiceTables(ConDADOS());
    const TEstadoVerificacao estado =
        LeEstadoVerificacao(ConDADOS(), sessao.Equipamento().EquiptoPC.IdEquipamento, verificacao);
    if (estado.UltimoConcluido && estado.UltimoConcluido->Resultado == 0) {
      log.Line("-Retenção suspensa: a verificação do backup mais recente falhou = " + estado.UltimoConcluido->Arquivo +
               ";");
      return true;
    }
    if (!estado.UltimoBom) {
      log.Line(verificacao ? "-Retenção suspensa: nenhum backup verificado;"
                           : "-Retenção suspensa: nenhum backup registrado;");
      return true;
    }
    const TDateTime protegido = ProtegidoDesde(*estado.UltimoBom);
    log.Value("Último backup bom", estado.UltimoBom->Arquivo);
    log.ValueDateTime("Mantidos todos desde", protegido);

    log.Executa("Retenção dos backups");
    const std::vector<TArquivoDatado> arquivos = ArquivosDatados(raiz);
    std::vector<TDateTime> momentos;
    for (const TArquivoDatado& arquivo : arquivos) momentos.push_back(arquivo.Momento);
    const std::vector<bool> manter = PlanejaRetencao(momentos, regras, protegido);
    int apagados = 0;
    bool ok = true;
    for (std::size_t i = 0; i < arquivos.size(); ++i) {
      if (manter[i]) continue;
      if (Apaga(log, raiz, arquivos[i]))
        ++apagados;
      else
        ok = false;
    }
    log.Value("Backups mantidos", static_cast<int>(arquivos.size()) - apagados);
    log.Value("Backups apagados", apagados);
    log.Result(ok ? "OK" : "Não");
    return ok;
  } catch (const std::exception& e) {
    log.Error(e.what());
    return false;
  }
}
