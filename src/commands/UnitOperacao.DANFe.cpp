/*
 * Fills the printout settings of the two invoice kinds. ConfiguraDANFe reads SYSTEM_CONFIG_NFE row
 * 1, session parameters and the issuer's logo into FDANFe. ConfiguraDANFCe runs it first, then
 * sets FDANFCe from fixed values, parameters and a logo file already on disk. Both need the issuer
 * loaded, because the issuer's folder name comes from it, and each records in FDANFeAnexado which
 * printout was configured last.
 */
#include <filesystem>
#include <string>
#include <system_error>

#include "commands/UnitOperacao.Apoio.h"
#include "commands/UnitOperacao.Data.h"
#include "runtime/Folders.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"

namespace {

// Gives the report template path below the program folder: nome "EVENTOS" gives PastaExec() +
// "Reports/EVENTOS.fr3".
std::string Modelo(const std::string& nome) { return PastaExec() + "Reports/" + nome + ".fr3"; }

}  // namespace

bool TDataOperacao::ConfiguraDANFe() {
  LogScope log(Name(), "ConfiguraDANFe");
  TDataSession& sessao = Sessao();
  if (!AbreConfiguracao(CdsConfigNFe, QryConfigNFe, "SELECT * FROM SYSTEM_CONFIG_NFE      WHERE ID_CONFIGNFE = 1;")) {
    log.Result("Não");
    return false;
  }
  // Loaded before NomePasta below, whose folder name comes from the issuer.
  GaranteEmitente();
  const std::string pastaEmitente = PastaExec() + "Arquivos/" + NomePasta() + "/";
  // These read the current row of CdsConfigNFe; the integer flags below count any nonzero value as
  // set.
  const auto inteiro = [&](const char* coluna) { return CdsConfigNFe.FieldByName(coluna).AsInteger(); };
  const auto numero = [&](const char* coluna) { return CdsConfigNFe.FieldByName(coluna).AsFloat(); };
  const auto texto = [&](const char* coluna) { return CdsConfigNFe.FieldByName(coluna).AsString(); };

  TConfiguracaoDANFe& d = FDANFe;
  d.ChaveTributos = texto("DANFE_CHAVE_TRIB");
  d.Email = texto("DANFE_EMAIL");
  d.EspessuraBorda = inteiro("DANFE_ESPESSURA_BORDA");
  d.ExibeCampoFatura = inteiro("DANFE_EXIB_FATURA") != 0;
  d.ExpandeDadosAdicionais = inteiro("DANFE_EXPAND_DADOSADD") != 0;
  // The session parameter names the template; its second argument is the name used when the
  // parameter is not set.
  d.FastFile = Modelo(ParametroTexto(sessao, "NFeDANFeReport", "DANFeRetratoNovo"));
  d.FastFileEvento = Modelo(ParametroTexto(sessao, "NFeEventoReport", "EVENTOS"));
  d.FormularioContinuo = inteiro("DANFE_FORM_CONTINUO") != 0;

  const auto logo = SelectSQL(sessao.ConDADOS, "SELECT LOGO_NFE FROM EMITENTES WHERE ID_PESSOA = 1;");
  // Empty when the select finds no row or LOGO_NFE is empty; the logo setting is then left as it
  // was.
  const std::string imagem = logo->IsEmpty() ? std::string() : logo->Field(0).AsString();
  if (!imagem.empty()) {
    const std::string arquivo = pastaEmitente + "Logo/LogoDANFe.bmp";
    // The logo path is set only when the file was written, but it is logged either way.
    if (GravaArquivo(arquivo, imagem)) d.Logo = arquivo;
    log.Value("Logo", arquivo);
  }

  d.MarcaDagua = texto("DANFE_MARCADAGUA");
  d.MargemDireita = numero("DANFE_MARG_DIREITA");
  d.MargemEsquerda = numero("DANFE_MARG_ESQUERDA");
  d.MargemInferior = numero("DANFE_MARG_INFERIOR");
  d.MargemSuperior = numero("DANFE_MARG_SUPERIOR");
  d.MostraPreview = inteiro("DANFE_MOSTRAR_PREVIEW") != 0;
  d.MostraStatus = inteiro("DANFE_MOSTRAR_STATUS") != 0;
  d.NumCopias = inteiro("DANFE_NUM_COPIAS");
  d.PathPDF = pastaEmitente + "NFe/PDF";
  d.PosCanhoto = inteiro("DANFE_POS_CANHOTO");
  d.Sistema = ParametroTexto(sessao, "DANFeSistema", "Tirsel - Mercatil");
  d.TipoDANFE = inteiro("DANFE_TIPO");
  d.TributosTipo = inteiro("DANFE_TRIB_TIPO");
  d.TributosPercentual = numero("DANFE_TRIB_PERCENT");
  d.Usuario = "SERVIDOR";
  // ConfiguraDANFCe overwrites this after calling here, so the configuration called last decides.
  FDANFeAnexado = TDANFeAnexado::DANFe;
  log.Result("Sim");
  return true;
}

bool TDataOperacao::ConfiguraDANFCe() {
  LogScope log(Name(), "ConfiguraDANFCe");
  TDataSession& sessao = Sessao();
  ConfiguraDANFe();
  SelectSQL(CdsConfigNFCe, QryConfigNFCe, "SELECT * FROM CONFIG_NFCE WHERE ID_CONFIGNFCE = 1;");
  GaranteEmitente();
  TConfiguracaoDANFe& d = FDANFCe;
  d.TipoDANFE = 4;
  d.FastFile = Modelo(ParametroTexto(sessao, "NFCeDANFCeReport", "DANFeNFCe"));
  const std::string logo = PastaExec() + "Arquivos/" + NomePasta() + "/Logo/LogoDANFCe.bmp";
  std::error_code erro;
  // Only a logo file already present is used; the error_code form reports a failed check as not a
  // file instead of throwing.
  if (std::filesystem::is_regular_file(logo, erro)) d.Logo = logo;
  d.FastFileEvento = Modelo("EVENTOS");
  d.ImprimeNomeFantasia = false;
  FDANFeAnexado = TDANFeAnexado::DANFCe;
  log.Result("Sim");
  return true;
}
