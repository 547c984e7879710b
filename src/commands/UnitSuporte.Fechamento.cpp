// The monthly closing: the month's documents exported and packed, the closing recorded,
// and its mail queued.
#include <filesystem>

#include "commands/MesFechamento.h"
#include "commands/UnitSuporte.Data.h"
#include "common/Clock.h"
#include "common/TextHelpers.h"
#include "runtime/LogLines.h"
#include "schedule/UnitTarefa.Agendamento.Data.h"
#include "session/UnitAuxiliar.Data.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Equipamento.Data.h"
#include "session/UnitSession.Parametro.Data.h"

namespace fs = std::filesystem;

namespace {

// "MensalNFe" and "MensalNFCe" are switches the product's screens store as text.
bool Ligado(const TValue& valor) {
  const std::string texto = Trim(valor.AsString());
  return texto == "True" || texto == "true" || texto == "TRUE" || texto == "S" || texto == "Sim" ||
         valor.AsInteger() != 0;
}

}  // namespace

bool TDataSuporte::ComandoExecutaFechamentoMensal(const std::string& FMes, bool FEnviarEmail) {
  LogScope log(Name(), "ComandoExecutaFechamentoMensal");
  log.Value("FMes", FMes);
  log.Value("FEnviarEmail", FEnviarEmail);
  TDataSession& sessao = Sessao();
  FArquivos.clear();

  log.Verifica("Mês da consulta");
  std::string texto = FMes;
  if (Trim(texto).empty()) {
    texto = TMesFechamento::Anterior(Now()).MesAno();
    log.Value("Mês", texto);
  }
  log.Verifica("Período da consulta");
  const TMesFechamento mes = TMesFechamento::DoTexto(texto);
  log.Value("Período", FormatData(mes.PrimeiroDia()) + " à " + FormatData(mes.UltimoDia()));

  TPessoa empresa, contador;
  DadosEmpresaContador(log, empresa, contador);

  log.Verifica("Pasta temporária");
  log.Value("Diretório", mes.Pasta());
  if (!PreparaPastaMes(log, mes.Pasta())) return false;
  log.Verifica("Executável WinRAR");
  FExecWinRAR = sessao.Aux().CaminhoExecWinRAR();
  log.Value("ExecWinRAR", FExecWinRAR);

  log.Verifica("Geração de fechamento PDF");  // the printable documents are not sent
  log.Verifica("Geração de fechamento NFe");
  if (Ligado(sessao.Parametros().Parametro("MensalNFe", TValue("1"))) &&
      !GeraFechamentoNFe(mes.PrimeiroDia(), mes.UltimoDia()))
    return false;
  log.Verifica("Geração de fechamento NFCe");
  if (Ligado(sessao.Parametros().Parametro("MensalNFCe", TValue("1"))) &&
      !GeraFechamentoNFCe(mes.PrimeiroDia(), mes.UltimoDia()))
    return false;

  const int idFechamento = RegistraFechamento(log, mes);

  log.Registra("Agendamento para envio por email");
  if (!FEnviarEmail) {
    log.Line("-Envio por email não definido;");
  } else if (!AgendaEnvioEmail(idFechamento)) {
    return false;
  }
  log.Result("Sim");
  return true;
}

bool TDataSuporte::PreparaPastaMes(const LogScope& log, const std::string& FPasta) {
  // A month closed again must not ship a document exported the last time that is no
  // longer in the set (cancelled since), nor trip over the archives made then.
  std::error_code ec;
  fs::remove_all(FPasta, ec);
  fs::create_directories(FPasta, ec);
  if (ec || !fs::is_directory(FPasta, ec)) {
    log.Line("-Não foi possível criar o diretório temporário;");
    return false;
  }
  return true;
}

int TDataSuporte::RegistraFechamento(const LogScope& log, const TMesFechamento& FMes) {
  TConnection& conexao = Sessao().ConDADOS;
  // The month's marker goes in with the closing's rows or not at all: a month whose
  // closing was not recorded must not look closed.
  const bool propria = !conexao.InTransaction();
  if (propria) conexao.StartTransaction();
  try {
    log.Registra("Fechamento");
    const int id = static_cast<int>(NovoID(conexao, "GEN_ID_FECHAMENTO"));
    UpdateSQL(conexao,
              "INSERT INTO SISTEMA_FECHAMENTO (ID_FECHAMENTO,REFERENCIA,DATAHORA,ARQUIVO) VALUES "
              "(:ID_FECHAMENTO,:REFERENCIA,:DATAHORA,:ARQUIVO);",
              {id, FMes.Referencia(), TValue::FromDateTime(Now()), FMes.Pasta()});
    for (const TArquivoFechamento& arquivo : FArquivos)
      UpdateSQL(conexao,
                "INSERT INTO SISTEMA_FECHAMENTO_ARQUIVO (ID_FECHAMENTO,ARQUIVO) VALUES (:ID_FECHAMENTO,:ARQUIVO);",
                {id, arquivo.Caminho});
    log.Registra("Execução");
    RegistraMarcador(std::string("EXECFECHAMENTOMENSAL").append(FMes.AnoMes()));
    if (propria) conexao.Commit();
    return id;
  } catch (...) {
    if (propria) conexao.Rollback();
    throw;
  }
}

bool TDataSuporte::AgendaEnvioEmail(int FIdFechamento) {
  TDataSession& sessao = Sessao();
  TDataAgendamento agenda(this, &sessao);
  int idAgendamento = 0;
  return agenda.RegistraAgendamento(idAgendamento, sessao.Equipamento().EquiptoPC.IdEquipamento, ttaFechamentoMensal,
                                    tagUnico, cmdFechamentoMensalEnviarEmail, Now(), 0) &&
         agenda.RegistraAgendamentoParametroInteger(idAgendamento, "ID_FECHAMENTO", FIdFechamento);
}
