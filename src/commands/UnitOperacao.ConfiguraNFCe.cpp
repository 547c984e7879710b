#include <string>

#include "commands/UnitOperacao.Apoio.h"
#include "commands/UnitOperacao.Data.h"
#include "runtime/Folders.h"
#include "runtime/LogLines.h"
#include "session/UnitSession.Data.h"

bool TDataOperacao::ConfiguraNFCe(int FIdNFCe) {
  LogScope log(Name(), "ConfiguraNFCe");
  log.Value("FIdNFCe", FIdNFCe);
  TDataSession& sessao = Sessao();
  if (!AbreConfiguracao(CdsConfigNFCe, QryConfigNFCe, "SELECT * FROM CONFIG_NFCE WHERE ID_CONFIGNFCE = 1;")) {
    log.Result("Não");
    return false;
  }
  CarregaEmitente("NFCE", FIdNFCe);
  LeCertificado();
  const bool temCertificado = !FQryCertificado->IsEmpty();
  const std::string pastaNFCe = PastaExec() + "Arquivos/" + NomePasta() + "/NFCe/";
  TConfiguracoesNFe& cfg = FConfiguracoesNFe;

  // Separation by year, day and IE, and the download folder, stay as they were.
  auto& arquivos = cfg.Arquivos;
  arquivos.AdicionarLiteral = false;
  arquivos.EmissaoPathNFe = false;
  arquivos.SepararPorNome = false;
  arquivos.PathEvento = pastaNFCe + "Event";
  arquivos.PathInu = pastaNFCe + "Inu";
  arquivos.PathNFe = pastaNFCe + "NFCe";
  arquivos.PathSalvar = pastaNFCe + "EnvResp";
  arquivos.PathSchemas = PastaExec() + "Schemas/NFe";
  arquivos.Salvar = true;
  arquivos.SalvarApenasNFeProcessadas = false;
  arquivos.SalvarEvento = true;
  arquivos.SepararPorCNPJ = false;
  arquivos.SepararPorMes = false;
  arquivos.SepararPorModelo = false;

  auto& geral = cfg.Geral;
  geral.CamposFatObrigatorios = false;
  geral.CSC = CdsConfigNFCe.FieldByName("CSC").AsString();
  geral.IdCSC = CdsConfigNFCe.FieldByName("IDCSC").AsString();
  geral.ExibirErroSchema = false;
  geral.FormaEmissao = ParametroInteiro(sessao, "NFCeTpEmissao", 1);
  geral.FormatoAlerta = "%DESCRICAO%\r\n%MSG%.";
  geral.ModeloDF = 65;
  geral.RetirarAcentos = true;
  geral.RetirarEspacos = true;
  geral.Salvar = false;
  geral.ValidarDigest = false;
  geral.VersaoDF = ParametroTexto(sessao, "NFeVersaoDF", "4.00");

  auto& ws = cfg.WebServices;
  ws.AguardarConsultaRet = 100;
  ws.AjustaAguardaConsultaRet = false;
  ws.Ambiente = CdsConfigNFCe.FieldByName("AMBIENTE").AsInteger();
  ws.IntervaloTentativas = ParametroInteiro(sessao, "NFCeWebServIntervalo", 1000);
  ws.QuebradeLinha = "|";
  ws.Salvar = false;
  ws.Tentativas = ParametroInteiro(sessao, "NFCeWebServTentativas", 3);
  ws.TimeOut = ParametroInteiro(sessao, "NFCeWebServTimeOut", 10000);
  ws.UF = FEmitente.UF;
  ws.Visualizar = false;

  if (temCertificado) {
    geral.SSLLib = FQryCertificado->FieldByName("SSLLIB").AsInteger();
    geral.SSLCryptLib = FQryCertificado->FieldByName("CRYPTLIB").AsInteger();
    geral.SSLHttpLib = FQryCertificado->FieldByName("HTTPLIB").AsInteger();
    geral.SSLXmlSignLib = FQryCertificado->FieldByName("SSLXMLSIGNLIB").AsInteger();
    cfg.SSLType = FQryCertificado->FieldByName("SSLTYPE").AsInteger();
    ConfiguraNFeCertificado();
  } else {
    LimpaCertificado();
  }
  log.Result("Sim");
  return true;
}
