#pragma once

#include <string>

// The settings the fiscal module gives the fiscal-document components (NFe/NFCe, their
// printed forms, CTe). The module fills them from the configuration tables and the
// parameters; the components that sign, transmit and print read them. Values not set
// by any configuration keep the defaults below (chosen to match a fresh component).
// Paths use "/"; folder paths that the configuration writes with a trailing "/" keep it.

// Library choices are the ordinals stored in CONFIG_CERTIFICADO.
struct TConfiguracoesNFeArquivos {
  bool AdicionarLiteral = false;
  bool EmissaoPathNFe = false;
  bool NormatizarMunicipios = false;
  std::string PathArquivoMunicipios;
  bool SepararPorNome = false;  // downloads
  std::string PathDownload;
  std::string PathEvento;
  std::string PathInu;
  std::string PathNFe;
  std::string PathSalvar;
  std::string PathSchemas;
  bool Salvar = false;
  bool SalvarApenasNFeProcessadas = false;
  bool SalvarEvento = false;
  bool SepararPorAno = false;
  bool SepararPorCNPJ = false;
  bool SepararPorDia = false;
  bool SepararPorIE = false;
  bool SepararPorMes = false;
  bool SepararPorModelo = false;
};

// The certificate as configured; the parsed certificate itself is the module's
// TCertificadoNFe. Kept in memory only, never logged.
struct TConfiguracoesNFeCertificados {
  std::string ArquivoPFX;
  std::string DadosPFX;  // the PFX file's bytes
  std::string NumeroSerie;
  std::string Senha;
  std::string URLPFX;
  bool VerificarValidade = true;
};

struct TConfiguracoesNFeGeral {
  bool AtualizarXMLCancelado = false;
  bool CamposFatObrigatorios = true;
  std::string CSC;
  std::string IdCSC;
  bool ExibirErroSchema = true;
  int ForcarGerarTagRejeicao938 = 0;  // 0 never .. 3 always
  int FormaEmissao = 0;
  std::string FormatoAlerta;
  bool IdentarXML = false;
  int ModeloDF = 55;
  bool RetirarAcentos = true;
  bool RetirarEspacos = true;
  bool Salvar = true;
  bool ValidarDigest = true;
  std::string VersaoDF = "4.00";
  int SSLLib = 0;
  int SSLCryptLib = 0;
  int SSLHttpLib = 0;
  int SSLXmlSignLib = 0;
};

struct TConfiguracoesNFeWebServices {
  int AguardarConsultaRet = 0;
  bool AjustaAguardaConsultaRet = false;
  int Ambiente = 1;  // 0 production, 1 homologation
  int IntervaloTentativas = 0;
  std::string QuebradeLinha;
  bool Salvar = false;
  int Tentativas = 5;
  int TimeOut = 5000;
  std::string UF;
  bool Visualizar = false;
};

struct TConfiguracoesNFe {
  TConfiguracoesNFeArquivos Arquivos;
  TConfiguracoesNFeCertificados Certificados;
  TConfiguracoesNFeGeral Geral;
  TConfiguracoesNFeWebServices WebServices;
  int SSLType = 0;
};

// The printed form of an invoice (DANFE for model 55, DANFCE for model 65).
struct TConfiguracaoDANFe {
  std::string ChaveTributos;       // text of the tax key line
  std::string Email;
  int EspessuraBorda = 1;
  bool ExibeCampoFatura = true;
  bool ExpandeDadosAdicionais = false;
  std::string FastFile;            // report template
  std::string FastFileEvento;      // events' report template
  bool FormularioContinuo = false;
  std::string Logo;                // image file, empty: none
  std::string MarcaDagua;
  double MargemDireita = 0;
  double MargemEsquerda = 0;
  double MargemInferior = 0;
  double MargemSuperior = 0;
  bool MostraPreview = true;
  bool MostraStatus = true;
  int NumCopias = 1;
  std::string PathPDF;
  int PosCanhoto = 0;              // 0 header, 1 footer
  std::string Sistema;
  int TipoDANFE = 1;               // 4: consumer invoice
  int TributosTipo = 0;
  double TributosPercentual = 0;
  std::string Usuario;
  bool ImprimeNomeFantasia = true;
};

// Which printed form is attached to the NFe component.
enum class TDANFeAnexado { Nenhum, DANFe, DANFCe };

// The CTe component and its printed form: fixed values, nothing in the system uses them.
struct TConfiguracoesCTe {
  std::string ArquivoPFX;
  std::string PathSalvar;
  std::string PathSchemas;
  std::string UF;
  int ModeloDF = 57;
  bool Configurado = false;
};

struct TConfiguracaoDACTe {
  std::string PathPDF;
  std::string Sistema;
  std::string Usuario;
  bool MostraPreview = true;
  bool Configurado = false;
};
