#include <string>

#include "commands/CertificadoNFe.h"
#include "commands/UnitOperacao.Apoio.h"
#include "commands/UnitOperacao.Data.h"
#include "runtime/Folders.h"
#include "runtime/LogLines.h"
#include "session/UnitSession.Data.h"

namespace {

// Between the two placeholders the two-character line break.
const char* const FormatoAlerta = "%DESCRICAO%\r\n%MSG%.";

}  // namespace

bool TDataOperacao::ConfiguraNFe(int FIdNFe, int FTpDocto) {
  LogScope log(Name(), "ConfiguraNFe");
  log.Value("FIdNFe", FIdNFe);
  log.Value("FTpDocto", FTpDocto);
  TDataSession& sessao = Sessao();

  log.Verifica("Dados do emitente da operação");
  CarregaEmitente(FTpDocto == 1 ? "NFE" : FTpDocto == 2 ? "NFCOMPRA" : "", FIdNFe);
  std::string pastaNFe = PastaUsuarioDocumentos() + NomePasta() + "/";
  if (FTpDocto == 2) pastaNFe += "Terceiros/";

  log.Verifica("Dados de configuração de NFe/NFCompra");
  if (!AbreConfiguracao(CdsConfigNFe, QryConfigNFe, "SELECT * FROM SYSTEM_CONFIG_NFE      WHERE ID_CONFIGNFE = 1;") ||
      !AbreConfiguracao(CdsConfigNFCompra, QryConfigNFCompra,
                        "SELECT * FROM SYSTEM_CONFIG_NFCOMPRA WHERE ID_CONFIGNFC = 1;")) {
    log.Result("Não");
    return false;
  }

  log.Verifica("Dados do certificado do emitente");
  LeCertificado();
  const bool temCertificado = !FQryCertificado->IsEmpty();
  TConfiguracoesNFe& cfg = FConfiguracoesNFe;

  log.Prepara("Configuração de arquivos");
  auto& arquivos = cfg.Arquivos;
  arquivos.AdicionarLiteral = true;
  arquivos.EmissaoPathNFe = true;
  arquivos.SepararPorNome = false;
  arquivos.PathDownload = pastaNFe;
  arquivos.PathEvento = pastaNFe;
  arquivos.PathInu = pastaNFe;
  arquivos.PathNFe = pastaNFe;
  arquivos.PathSalvar = pastaNFe;
  arquivos.PathSchemas = PastaExec() + "Schemas/NFe";
  arquivos.Salvar = true;
  arquivos.SalvarApenasNFeProcessadas = ParametroSimNao(sessao, "NFeArqSalvarApenasNFeProc", false);
  arquivos.SalvarEvento = ParametroSimNao(sessao, "NFeArqSalvarEvento", true);
  arquivos.SepararPorAno = ParametroSimNao(sessao, "NFeArqSepararPorAno", true);
  arquivos.SepararPorCNPJ = ParametroSimNao(sessao, "NFeArqSepararPorCNPJ", false);
  arquivos.SepararPorDia = ParametroSimNao(sessao, "NFeArqSepararPorDia", true);
  arquivos.SepararPorIE = ParametroSimNao(sessao, "NFeArqSepararPorIE", false);
  arquivos.SepararPorMes = ParametroSimNao(sessao, "NFeArqSepararPorMes", true);
  arquivos.SepararPorModelo = ParametroSimNao(sessao, "NFeArqSepararPorModelo", false);

  log.Prepara("Configuração geral");
  auto& geral = cfg.Geral;
  geral.CamposFatObrigatorios = false;
  geral.CSC.clear();
  geral.IdCSC.clear();
  geral.ExibirErroSchema = CdsConfigNFe.FieldByName("GERAL_EXIB_ERRO_SCHEMA").AsInteger() != 0;
  geral.ForcarGerarTagRejeicao938 = ParametroInteiro(sessao, "NFeGeralForcarGerarTagRejeicao938", 0);
  geral.FormaEmissao = CdsConfigNFe.FieldByName("GERAL_TIPO_EMISSAO").AsInteger();
  geral.FormatoAlerta = FormatoAlerta;
  geral.ModeloDF = 55;
  geral.RetirarAcentos = true;
  geral.RetirarEspacos = true;
  geral.Salvar = false;
  geral.ValidarDigest = false;
  geral.VersaoDF = ParametroTexto(sessao, "NFeVersaoDF", "4.00");

  log.Prepara("Configuração de webservices");
  auto& ws = cfg.WebServices;
  ws.AguardarConsultaRet = 100;
  ws.AjustaAguardaConsultaRet = CdsConfigNFe.FieldByName("WS_AJUSTA_AGUARDA_RET").AsInteger() != 0;
  ws.Ambiente = CdsConfigNFe.FieldByName("WS_AMBIENTE").AsInteger();
  ws.IntervaloTentativas = ParametroInteiro(sessao, "NFeWebServIntervalo", 100);
  ws.QuebradeLinha = "|";
  ws.Salvar = false;
  ws.Tentativas = ParametroInteiro(sessao, "NFeWebServTentativas", 3);
  ws.TimeOut = ParametroInteiro(sessao, "NFeWebServTimeOut", 1000);
  // Kept as the product has it: the NFe web services of the state of Goiás.
  ws.UF = "GO";
  ws.Visualizar = CdsConfigNFe.FieldByName("WS_VISUALIZAR").AsInteger() != 0;

  log.Prepara("Configuração de SSL");
  if (temCertificado) {
    geral.SSLLib = FQryCertificado->FieldByName("SSLLIB").AsInteger();
    geral.SSLCryptLib = FQryCertificado->FieldByName("CRYPTLIB").AsInteger();
    geral.SSLHttpLib = FQryCertificado->FieldByName("HTTPLIB").AsInteger();
    geral.SSLXmlSignLib = FQryCertificado->FieldByName("SSLXMLSIGNLIB").AsInteger();
    cfg.SSLType = FQryCertificado->FieldByName("SSLTYPE").AsInteger();
  }

  log.Prepara("Configuração de certificado");
  if (temCertificado)
    ConfiguraNFeCertificado();
  else
    LimpaCertificado();

  RegistraParametrosNFe(log);
  log.Result("Sim");
  return true;
}

void TDataOperacao::RegistraParametrosNFe(const LogScope& log) {
  const TConfiguracoesNFe& cfg = FConfiguracoesNFe;
  const auto linha = [&](const std::string& nome, const std::string& valor) {
    log.Value("NFe.Configuracoes." + nome, valor);
  };
  const auto simNao = [&](const std::string& nome, bool valor) { log.Value("NFe.Configuracoes." + nome, valor); };
  log.Step("Parâmetros", "NFe");
  const auto& a = cfg.Arquivos;
  simNao("Arquivos.AdicionarLiteral", a.AdicionarLiteral);
  simNao("Arquivos.EmissaoPathNFe", a.EmissaoPathNFe);
  simNao("Arquivos.NormatizarMunicipios", a.NormatizarMunicipios);
  linha("Arquivos.PathArquivoMunicipios", a.PathArquivoMunicipios);
  linha("Arquivos.PathEvento", a.PathEvento);
  linha("Arquivos.PathInu", a.PathInu);
  linha("Arquivos.PathNFe", a.PathNFe);
  linha("Arquivos.PathSalvar", a.PathSalvar);
  linha("Arquivos.PathSchemas", a.PathSchemas);
  simNao("Arquivos.Salvar", a.Salvar);
  simNao("Arquivos.SalvarApenasNFeProcessadas", a.SalvarApenasNFeProcessadas);
  simNao("Arquivos.SalvarEvento", a.SalvarEvento);
  simNao("Arquivos.SepararPorAno", a.SepararPorAno);
  simNao("Arquivos.SepararPorCNPJ", a.SepararPorCNPJ);
  simNao("Arquivos.SepararPorDia", a.SepararPorDia);
  simNao("Arquivos.SepararPorIE", a.SepararPorIE);
  simNao("Arquivos.SepararPorMes", a.SepararPorMes);
  simNao("Arquivos.SepararPorModelo", a.SepararPorModelo);
  const auto& c = cfg.Certificados;
  linha("Certificados.ArquivoPFX", c.ArquivoPFX);
  // Never the bytes (nor the password): what identifies the certificate instead.
  linha("Certificados.DadosPFX", Certificado() ? Certificado()->Descricao() : std::string());
  linha("Certificados.NumeroSerie", c.NumeroSerie);
  linha("Certificados.URLPFX", c.URLPFX);
  simNao("Certificados.VerificarValidade", c.VerificarValidade);
  const auto& g = cfg.Geral;
  simNao("Geral.AtualizarXMLCancelado", g.AtualizarXMLCancelado);
  simNao("Geral.CamposFatObrigatorios", g.CamposFatObrigatorios);
  linha("Geral.CSC", g.CSC);
  simNao("Geral.ExibirErroSchema", g.ExibirErroSchema);
  linha("Geral.FormatoAlerta", g.FormatoAlerta);
  linha("Geral.IdCSC", g.IdCSC);
  simNao("Geral.IdentarXML", g.IdentarXML);
  simNao("Geral.RetirarAcentos", g.RetirarAcentos);
  simNao("Geral.RetirarEspacos", g.RetirarEspacos);
}
