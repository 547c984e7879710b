#include "backup/UnitTirsel.Backup.RDW.Data.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <utility>
#include <vector>

#include "common/Clock.h"
#include "common/FileHelpers.h"
#include "common/Sha256.h"
#include "common/TextHelpers.h"
#include "platform/PeerLimits.h"
#include "runtime/LogLines.h"
#include "schedule/UnitTarefa.Agendamento.Data.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Empresa.Data.h"
#include "session/UnitSession.Equipamento.Data.h"
#include "session/UnitSession.Parametro.Data.h"

namespace fs = std::filesystem;

namespace {

const char* const HostPadrao = "backup.tirsel.com.br";
const int PortaPadrao = 8902;
const char* const UsuarioPadrao = "Tirsel";
const char* const SenhaPadrao = "Quavix4816";

// "P.z07" gives 7; ".zip" and names without digits give 0.
int NumeroParte(const std::string& arquivo) {
  const std::string digitos = SomenteDigitos(fs::path(arquivo).extension().string());
  return digitos.empty() ? 0 : std::stoi(digitos);
}

// The volume n of the split archive: ".z01" ... ".z99", ".z100" ..., as zip names them.
std::string Volume(const std::string& arquivo, int n) {
  char extensao[16];
  std::snprintf(extensao, sizeof extensao, ".z%02d", n);
  return fs::path(arquivo).replace_extension(extensao).string();
}

// Every numbered volume beside the archive, counted up to the first one missing. There
// is no upper bound: a dump of more than 99 volumes is sent whole.
int TotalVolumes(const std::string& arquivo) {
  int total = 0;
  while (ArquivoExiste(Volume(arquivo, total + 1))) ++total;
  return total;
}

}  // namespace

struct TDataTirselBackupRDW::TEnvioParte {
  TEnvioParte(const LogScope& log, std::string origem) : Log(log), Origem(std::move(origem)) {}

  const LogScope& Log;
  std::string Origem;  // FFile: the backup archive or a volume

  std::string Cnpj;
  std::string Registro;
  int Parte = 0;
  int Total = 0;
  std::string Nome;     // the sent volume's file name
  std::string Arquivo;  // the sent volume
  std::string Sha256;   // of the sent volume, logged so the server's copy can be checked against it
  const int IdcBackup = 0;
  const int BkpId = 0;
  TDateTime BkpDataHora = 0;
  const std::string BkpEmail;
  const std::string BkpExterno;

  bool Aceito = false;  // the server answered Result = true

  // The server records part 0 under the archive the upload started from.
  std::string BkpArquivo() const { return Parte == 0 ? Origem : Arquivo; }

  // The event's parameters in the server's order. The volume is only opened here, its
  // bytes read while the request is built.
  std::vector<TRdwParam> Parametros() const {
    return {TRdwParam::DeTexto("CNPJ", Cnpj),
            TRdwParam::DeTexto("Registro", Registro),
            TRdwParam::DeInteiro("Parte", Parte),
            TRdwParam::DeInteiro("Total", Total),
            TRdwParam::DeTexto("Nome", Nome),
            TRdwParam::DeArquivo("Arquivo", Arquivo),
            TRdwParam::DeInteiro("IdcBackup", IdcBackup),
            TRdwParam::DeInteiro("BkpId", BkpId),
            TRdwParam::DeDataHora("BkpDataHora", BkpDataHora),
            TRdwParam::DeTexto("BkpArquivo", BkpArquivo()),
            TRdwParam::DeTexto("BkpEmail", BkpEmail),
            TRdwParam::DeTexto("BkpExterno", BkpExterno),
            TRdwParam::Saida("Mensagem", TRdwParam::String),
            TRdwParam::Saida("Result", TRdwParam::Boolean)};
  }
};

TDataTirselBackupRDW::TDataTirselBackupRDW(const TDataModule* owner, TDataSession* session)
    : TDataPadrao("DataTirselBackupRDW", owner, session) {}

void TDataTirselBackupRDW::ConfigClientREST() {
  TDataSessionParametro& parametros = Sessao().Parametros();
  RESTClientPooler.Host = parametros.Parametro("TirselBackupRdwHost", HostPadrao).AsString();
  RESTClientPooler.Porta = static_cast<int>(parametros.Parametro("TirselBackupRdwPorta", PortaPadrao).AsInteger());
  RESTClientPooler.Usuario = parametros.Parametro("TirselBackupRdwUsuario", UsuarioPadrao).AsString();
  RESTClientPooler.Senha = parametros.Parametro("TirselBackupRdwSenha", SenhaPadrao, /*secret=*/true).AsString();
  // The server speaks plain HTTP; a server that offers HTTPS gets certificate checks.
  RESTClientPooler.Https = parametros.Parametro("TirselBackupRdwHttps", 0).AsInteger() == 1;
  RESTClientPooler.VerificaCertificado = true;
  // The unit of date-times follows the framework release the server was built with.
  const auto unidade = parametros.Parametro("TirselBackupRdwDataHora", 0).AsInteger();
  RESTClientPooler.UnidadeDataHora =
      unidade >= 0 && unidade <= 3 ? static_cast<TRdwDataHora>(unidade) : TRdwDataHora::Milissegundos1899;
  RESTClientPooler.ConnectTimeoutMs = 3000;
  RESTClientPooler.RequestTimeoutMs = 10000;
  RESTClientPooler.Limites = LimitesDoPar("Nuvem");
}

bool TDataTirselBackupRDW::EnviaBackupNuvemParticionado(const std::string& FFile) {
  LogScope log(Name(), "EnviaBackupNuvemParticionado");
  TEnvioParte envio(log, FFile);
  // Every failure ends the part with its line, a raise too (no session, an archive
  // without the dump, a volume that cannot be read, a database error): the caller's row
  // stays to send the part again, and what a retry needs is kept.
  try {
    log.Value("FFile", FFile);
    if (!VerificaOrigem(envio)) return false;
    PreparaParametros(envio);                // read once: the moment and the company sent with every part
    if (!PreparaVolumes(envio)) return false;  // part 0 only: the dump taken out, packed alone and split
    if (!VerificaVolume(envio)) return false;
    std::vector<TRdwParam> params = envio.Parametros();  // an unreadable volume raises before the request
    LogaRequisicao(envio);
    const TRdwResposta resposta = EnviaRequisicao(params);
    if (!VerificaResposta(envio, resposta)) return false;  // not sent, or the server's error
    if (!AgendaProximaParte(envio)) return false;          // without the next row the chain would stop here
    if (envio.Aceito) log.Line("-\"EnviaBackupNuvemParticionado\" executado com sucesso;");
    RemovePastaVolumes(envio);  // after the last part only
    log.Result(envio.Aceito ? "Sim" : "Não");
    return envio.Aceito;
  } catch (const std::exception& e) {
    log.Line("-Erro: " + std::string(e.what()) + ";");
    return false;
  }
}

bool TDataTirselBackupRDW::VerificaOrigem(const TEnvioParte& envio) {
  if (ArquivoExiste(envio.Origem)) return true;
  envio.Log.Line("-Arquivo não encontrado;");
  return false;
}

void TDataTirselBackupRDW::PreparaParametros(TEnvioParte& envio) {
  // Taken before the step line: without a session the error line is the only one.
  TDataSession& sessao = Sessao();
  envio.Log.Prepara("Parâmetros");
  envio.Arquivo = envio.Origem;
  envio.Nome = fs::path(envio.Origem).filename().string();
  envio.Parte = NumeroParte(envio.Origem);
  envio.BkpDataHora = Now();
  envio.Cnpj = sessao.Empresa().CNPJCPF();
  envio.Registro = sessao.Empresa().IdwPessoa();
}

bool TDataTirselBackupRDW::PreparaVolumes(TEnvioParte& envio) {
  envio.Log.Prepara("Extração arquivo DADOS.FDB");
  if (envio.Parte != 0) return true;
  std::string ultimo;
  if (!DivideBackup(envio.Log, envio.Origem, ultimo)) return false;
  envio.Arquivo = ultimo;
  envio.Nome = fs::path(ultimo).filename().string();
  return true;
}

bool TDataTirselBackupRDW::VerificaVolume(TEnvioParte& envio) {
  envio.Total = TotalVolumes(envio.Arquivo);
  envio.Log.Prepara("Arquivo");
  envio.Log.Value("Nome", envio.Arquivo);
  std::string erro;
  if (ArquivoExiste(envio.Arquivo) && Sha256OfFile(envio.Arquivo, envio.Sha256, erro)) return true;
  envio.Log.Line("-Arquivo não encontrado no diretório;");
  if (!erro.empty()) envio.Log.Error(erro);
  return false;
}

void TDataTirselBackupRDW::LogaRequisicao(const TEnvioParte& envio) {
  const LogScope& log = envio.Log;
  log.Executa("Envio de requisição");
  log.Value("CNPJ", envio.Cnpj);
  log.Value("Registro", envio.Registro);
  log.Value("Nome", envio.Nome);
  log.Value("Arquivo", envio.Arquivo);
  log.Value("SHA-256", envio.Sha256);
  log.Value("Parte", envio.Parte);
  log.Value("Total", envio.Total);
  log.Value("IdcBackup", envio.IdcBackup);
  log.Value("BkpId", envio.BkpId);
  log.Value("BkpDataHora", FormatDateTime("dd/MM/yyyy hh:mm:ss", envio.BkpDataHora));
  log.Value("BkpArquivo", envio.BkpArquivo());
  log.Value("BkpEmail", envio.BkpEmail);
  log.Value("BkpExterno", envio.BkpExterno);
}

TRdwResposta TDataTirselBackupRDW::EnviaRequisicao(std::vector<TRdwParam>& params) {
  ConfigClientREST();
  return RESTClientPooler.SendEvent(EventosBackup, "EnviaBackupNuvemParticionado", params);
}

bool TDataTirselBackupRDW::VerificaResposta(TEnvioParte& envio, const TRdwResposta& resposta) {
  if (!resposta.Enviado) {
    envio.Log.Line("-Requisição não enviada;");
    return false;
  }
  envio.Log.Verifica("Mensagem de erro");
  if (!resposta.Erro.empty()) {
    envio.Log.Line("-Erro no retorno da requisição (" + resposta.Erro + ");");
    return false;
  }
  const auto valor = resposta.Saidas.find("RESULT");
  envio.Aceito = valor != resposta.Saidas.end() && valor->second == "true";
  return true;
}

bool TDataTirselBackupRDW::AgendaProximaParte(const TEnvioParte& envio) {
  envio.Log.Verifica("Agendamento para envio do próximo arquivo");
  if (!envio.Aceito || envio.Parte >= envio.Total) return true;
  TDataSession& sessao = Sessao();
  TDataAgendamento tarefa(this, &sessao);
  int idAgendamento = 0;
  return tarefa.RegistraAgendamento(idAgendamento, sessao.Equipamento().EquiptoPC.IdEquipamento, ttaBackup, tagUnico,
                                    cmdBackupEnviarNuvem, Now(), 0) &&
         tarefa.RegistraAgendamentoParametroString(idAgendamento, "ARQUIVO", Volume(envio.Arquivo, envio.Parte + 1));
}

void TDataTirselBackupRDW::RemovePastaVolumes(const TEnvioParte& envio) {
  envio.Log.Verifica("Remoção da pasta temporária");
  if (envio.Aceito && envio.Parte >= envio.Total) DeleteDir(fs::path(envio.Arquivo).parent_path().string());
}
