/*
 * Checks the settings that the operation module writes into the electronic invoice configuration.
 * ConfiguraNFe, ConfiguraNFCe, ConfiguraDANFe and ConfiguraDANFCe read system tables, session
 * parameters and the document's issuer. The tests compare the resulting configuration objects,
 * folders and logged settings. A second issuer is seeded so that a document's own issuer can be
 * told apart from the company in folder names and state. ConfiguraNFCe runs after ConfiguraNFe and
 * keeps the fields it does not set.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/OperacaoFixture.h"
#include "runtime/Folders.h"
#include "session/UnitSession.Parametro.Data.h"
#include "support/TempFolder.h"

namespace {

using Lines = std::vector<std::string>;

// Person 3 issues from Curitiba (PR) under a name that is no safe path component; sale 20
// (operation 30), purchase 21 (operation 31) and consumer invoice 22 (operation 32) are
// hers; consumer invoice 23 has no operation.
const char* const kEmitente = R"(
INSERT INTO CIDADES (CMUN, CUF, UF) VALUES (4106902, 41, 'PR');
INSERT INTO PESSOAS (ID_PESSOA, CNPJCPF, XNOME, CMUN) VALUES (3, '11.222.333/0001-81', 'Filial A/B Sul', 4106902);
INSERT INTO EMITENTES (ID_PESSOA) VALUES (3);
INSERT INTO OPERACAO (ID_OPERACAO, ID_EMITENTE) VALUES (30, 3);
INSERT INTO OPERACAO (ID_OPERACAO, ID_EMITENTE) VALUES (31, 3);
INSERT INTO OPERACAO (ID_OPERACAO, ID_EMITENTE) VALUES (32, 3);
INSERT INTO NFE (ID_NFE, ID_OPERACAO, NF_STATUS) VALUES (20, 30, 100);
INSERT INTO NFCOMPRA (ID_NFCOMPRA, ID_OPERACAO) VALUES (21, 31);
INSERT INTO NFCE (ID_NFCE, ID_OPERACAO, ID_STATUSNFCE) VALUES (22, 32, 100);
INSERT INTO NFCE (ID_NFCE, ID_OPERACAO, ID_STATUSNFCE) VALUES (23, NULL, 100);
)";

class OperacaoConfiguraTest : public OperacaoFixture {
 protected:
  void SetUp() override {
    OperacaoFixture::SetUp();
    // Adds the second issuer and its documents on top of the fixture's data; the '/' in its name
    // becomes '_' in its folder, giving "Filial A_B Sul".
    Dados.Run(kEmitente);
  }
};

TEST_F(OperacaoConfiguraTest, ConfiguraNFeEchoesTheWrittenSettingsList) {
  // Sets the schema-error flag on configuration row 1, so ExibirErroSchema reads Sim.
  Dados.Run("UPDATE SYSTEM_CONFIG_NFE SET GERAL_EXIB_ERRO_SCHEMA = 1 WHERE ID_CONFIGNFE = 1;");
  // The integer 1 and the text "False" are both read as flags: SepararPorCNPJ Sim and
  // SepararPorDia Não.
  ASSERT_TRUE(Session.Parametros().GravaParametro("NFeArqSepararPorCNPJ", 1));
  ASSERT_TRUE(Session.Parametros().GravaParametro("NFeArqSepararPorDia", "False"));
  Mark();
  ASSERT_TRUE(Operacao.ConfiguraNFe(0, 0));

  // With document 0 the company issues, so the folder under Documentos takes the company's name.
  const std::string pasta = Documentos.Path() + "Papelaria Ipê Comércio de Artigos Ltda/";
  const std::string schemas = PastaExec() + "Schemas/NFe";
  const Lines esperadas{
      "-Parâmetros: NFe;",
      "-NFe.Configuracoes.Arquivos.AdicionarLiteral = Sim;",
      "-NFe.Configuracoes.Arquivos.EmissaoPathNFe = Sim;",
      "-NFe.Configuracoes.Arquivos.NormatizarMunicipios = Não;",
      "-NFe.Configuracoes.Arquivos.PathArquivoMunicipios = ;",
      "-NFe.Configuracoes.Arquivos.PathEvento = " + pasta + ";",
      "-NFe.Configuracoes.Arquivos.PathInu = " + pasta + ";",
      "-NFe.Configuracoes.Arquivos.PathNFe = " + pasta + ";",
      "-NFe.Configuracoes.Arquivos.PathSalvar = " + pasta + ";",
      "-NFe.Configuracoes.Arquivos.PathSchemas = " + schemas + ";",
      "-NFe.Configuracoes.Arquivos.Salvar = Sim;",
      "-NFe.Configuracoes.Arquivos.SalvarApenasNFeProcessadas = Não;",
      "-NFe.Configuracoes.Arquivos.SalvarEvento = Sim;",
      "-NFe.Configuracoes.Arquivos.SepararPorAno = Sim;",
      "-NFe.Configuracoes.Arquivos.SepararPorCNPJ = Sim;",
      "-NFe.Configuracoes.Arquivos.SepararPorDia = Não;",
      "-NFe.Configuracoes.Arquivos.SepararPorIE = Não;",
      "-NFe.Configuracoes.Arquivos.SepararPorMes = Sim;",
      "-NFe.Configuracoes.Arquivos.SepararPorModelo = Não;",
      "-NFe.Configuracoes.Certificados.ArquivoPFX = ;",
      "-NFe.Configuracoes.Certificados.DadosPFX = ;",
      "-NFe.Configuracoes.Certificados.NumeroSerie = ;",
      "-NFe.Configuracoes.Certificados.URLPFX = ;",
      "-NFe.Configuracoes.Certificados.VerificarValidade = Sim;",
      "-NFe.Configuracoes.Geral.AtualizarXMLCancelado = Não;",
      "-NFe.Configuracoes.Geral.CamposFatObrigatorios = Não;",
      "-NFe.Configuracoes.Geral.CSC = ;",
      "-NFe.Configuracoes.Geral.ExibirErroSchema = Sim;",
      // The log writes control characters as "?": the alert format's CR LF.
      "-NFe.Configuracoes.Geral.FormatoAlerta = %DESCRICAO%??%MSG%.;",
      "-NFe.Configuracoes.Geral.IdCSC = ;",
      "-NFe.Configuracoes.Geral.IdentarXML = Não;",
      "-NFe.Configuracoes.Geral.RetirarAcentos = Sim;",
      "-NFe.Configuracoes.Geral.RetirarEspacos = Sim;",
      "DataOperacao.ConfiguraNFe = Sim;",
      "DataOperacao.ConfiguraNFe;",
  };
  // Only the block's tail, from "-Parâmetros: NFe;" to the exit, and its first four lines are
  // compared; the lines between them are not checked.
  const Lines linhas = Linhas("ConfiguraNFe");
  ASSERT_GE(linhas.size(), esperadas.size());
  EXPECT_EQ(Lines(linhas.end() - static_cast<long>(esperadas.size()), linhas.end()), esperadas);
  const Lines inicio(linhas.begin(), linhas.begin() + 4);
  EXPECT_EQ(inicio, (Lines{"DataOperacao.ConfiguraNFe:", "-FIdNFe = 0;", "-FTpDocto = 0;",
                           "-Verifica: Dados do emitente da operação;"}));

  const TConfiguracoesNFe& cfg = Operacao.ConfiguracoesNFe();
  EXPECT_EQ(cfg.Geral.FormatoAlerta, "%DESCRICAO%\r\n%MSG%.");
  EXPECT_EQ(cfg.Geral.ModeloDF, 55);
  EXPECT_EQ(cfg.Geral.VersaoDF, "4.00");
  EXPECT_EQ(cfg.WebServices.UF, "GO");
  EXPECT_EQ(cfg.WebServices.Ambiente, 1);  // the demo shop's homologation
  EXPECT_EQ(cfg.WebServices.TimeOut, 1000);
  EXPECT_EQ(cfg.WebServices.IntervaloTentativas, 100);
  EXPECT_EQ(cfg.WebServices.QuebradeLinha, "|");
  EXPECT_EQ(cfg.Arquivos.PathDownload, pasta);
}

TEST_F(OperacaoConfiguraTest, TheDocumentsIssuerNamesTheFoldersAndTheStateStaysGO) {
  struct Case {
    int id, tipo;
    std::string pasta;
  };
  const std::string empresa = Documentos.Path() + "Papelaria Ipê Comércio de Artigos Ltda/";
  const std::string filial = Documentos.Path() + "Filial A_B Sul/";
  // NFe 20 and purchase 21 belong to issuer 3, so they use its folder, purchases under Terceiros;
  // tipo 0 ignores the id and uses the company, and the unknown id 999 falls back to the company.
  for (const Case& c : {Case{20, 1, filial}, Case{21, 2, filial + "Terceiros/"}, Case{0, 2, empresa + "Terceiros/"},
                        Case{20, 0, empresa}, Case{999, 1, empresa}}) {
    SCOPED_TRACE(std::to_string(c.id) + "/" + std::to_string(c.tipo));
    ASSERT_TRUE(Operacao.ConfiguraNFe(c.id, c.tipo));
    const auto& a = Operacao.ConfiguracoesNFe().Arquivos;
    for (const std::string* path : {&a.PathDownload, &a.PathEvento, &a.PathInu, &a.PathNFe, &a.PathSalvar})
      EXPECT_EQ(*path, c.pasta);
    // The state is GO in every case, whichever issuer names the folder.
    EXPECT_EQ(Operacao.ConfiguracoesNFe().WebServices.UF, "GO");
  }
}

TEST_F(OperacaoConfiguraTest, ConfiguraNFCeTakesTheIssuersStateAndTheConsumerSettings) {
  // Sets the consumer invoice's CSC, its id and environment 0 on row 1.
  Dados.Run("UPDATE CONFIG_NFCE SET IDCSC = '000002', CSC = 'CSC-DA-FILIAL', AMBIENTE = 0 WHERE ID_CONFIGNFCE = 1;");
  ASSERT_TRUE(Operacao.ConfiguraNFe(0, 0));
  // NFCe 22 belongs to operation 32 of issuer 3, so the state becomes PR and the folders sit under
  // that issuer's name.
  ASSERT_TRUE(Operacao.ConfiguraNFCe(22));
  const TConfiguracoesNFe& cfg = Operacao.ConfiguracoesNFe();
  const std::string pasta = PastaExec() + "Arquivos/Filial A_B Sul/NFCe/";
  EXPECT_EQ(cfg.WebServices.UF, "PR");
  EXPECT_EQ(cfg.Geral.ModeloDF, 65);
  EXPECT_EQ(cfg.Geral.CSC, "CSC-DA-FILIAL");
  EXPECT_EQ(cfg.Geral.IdCSC, "000002");
  EXPECT_EQ(cfg.Geral.FormaEmissao, 1);
  EXPECT_EQ(cfg.WebServices.Ambiente, 0);
  EXPECT_EQ(cfg.WebServices.TimeOut, 10000);
  EXPECT_EQ(cfg.WebServices.IntervaloTentativas, 1000);
  // Each path is the NFCe folder plus a fixed subfolder name, without a trailing slash.
  EXPECT_EQ(cfg.Arquivos.PathEvento, pasta + "Event");
  EXPECT_EQ(cfg.Arquivos.PathInu, pasta + "Inu");
  EXPECT_EQ(cfg.Arquivos.PathNFe, pasta + "NFCe");
  EXPECT_EQ(cfg.Arquivos.PathSalvar, pasta + "EnvResp");
  EXPECT_FALSE(cfg.Arquivos.AdicionarLiteral);
  EXPECT_FALSE(cfg.Arquivos.SepararPorMes);
  // Left as ConfiguraNFe set them.
  EXPECT_TRUE(cfg.Arquivos.SepararPorAno);
  EXPECT_EQ(cfg.Arquivos.PathDownload, Documentos.Path() + "Papelaria Ipê Comércio de Artigos Ltda/");

  // Without an operation the company issues, from São Paulo.
  ASSERT_TRUE(Operacao.ConfiguraNFCe(23));
  EXPECT_EQ(Operacao.ConfiguracoesNFe().WebServices.UF, "SP");
  // ConfiguraNFe sets the state back to GO, whatever the previous NFCe call left.
  ASSERT_TRUE(Operacao.ConfiguraNFe(20, 1));
  EXPECT_EQ(Operacao.ConfiguracoesNFe().WebServices.UF, "GO");
}

TEST_F(OperacaoConfiguraTest, OnlyAConfigurationTableThatCannotBeReadGivesFalse) {
  // Rows missing: the settings keep their empty values and every configuration goes on.
  Dados.Run("DELETE FROM SYSTEM_CONFIG_NFE; DELETE FROM SYSTEM_CONFIG_NFCOMPRA; DELETE FROM CONFIG_NFCE;");
  {
    TDataOperacao operacao(nullptr, &Session);
    // Each call returns true with the fields left empty, and the state is still GO.
    EXPECT_TRUE(operacao.ConfiguraNFe(0, 0));
    EXPECT_EQ(operacao.ConfiguracoesNFe().WebServices.UF, "GO");
    EXPECT_TRUE(operacao.ConfiguraNFCe(0));
    EXPECT_EQ(operacao.ConfiguracoesNFe().Geral.CSC, "");
    EXPECT_TRUE(operacao.ConfiguraDANFe());
    EXPECT_TRUE(operacao.ConfiguraDANFCe());
  }
  // A table that cannot be read fails its configurations.
  Dados.Run("DROP TABLE CONFIG_NFCE;");
  TDataOperacao operacao(nullptr, &Session);
  // Reading the dropped table fails, so ConfiguraNFCe returns false while ConfiguraNFe still
  // succeeds.
  EXPECT_FALSE(operacao.ConfiguraNFCe(0));
  EXPECT_TRUE(operacao.ConfiguraNFe(0, 0));
}

TEST_F(OperacaoConfiguraTest, ConfiguraDANFeReadsItsColumnsAndSavesTheLogo) {
  // Gives each DANFE column a distinct value, so every field read below can be matched to its
  // column.
  Dados.Run(
      "UPDATE SYSTEM_CONFIG_NFE SET DANFE_CHAVE_TRIB = 'Fonte IBPT', DANFE_EMAIL = 'nf@papelaria-ipe.example', "
      "DANFE_ESPESSURA_BORDA = 2, DANFE_EXIB_FATURA = 1, DANFE_EXPAND_DADOSADD = 0, DANFE_FORM_CONTINUO = 1, "
      "DANFE_MARCADAGUA = 'SEM VALOR FISCAL', DANFE_MARG_DIREITA = 5.1, DANFE_MARG_ESQUERDA = 6.2, "
      "DANFE_MARG_INFERIOR = 7.3, DANFE_MARG_SUPERIOR = 8.4, DANFE_MOSTRAR_PREVIEW = 1, DANFE_MOSTRAR_STATUS = 0, "
      "DANFE_NUM_COPIAS = 2, DANFE_POS_CANHOTO = 1, DANFE_TIPO = 2, DANFE_TRIB_TIPO = 1, DANFE_TRIB_PERCENT = 12.5 "
      "WHERE ID_CONFIGNFE = 1;");
  // The length is given because the bytes include a zero byte, at which a plain C string would end
  // after two characters.
  const std::string logo("BM\0\x01\xff imagem", 12);
  // Stored on issuer 1, the company, whose logo ConfiguraDANFe uses.
  UpdateSQL(Session.ConDADOS, "UPDATE EMITENTES SET LOGO_NFE = :LOGO WHERE ID_PESSOA = 1", {logo});

  ASSERT_TRUE(Operacao.ConfiguraDANFe());
  const TConfiguracaoDANFe& d = Operacao.ConfiguracaoDANFe();
  const std::string pasta = PastaExec() + "Arquivos/Papelaria Ipê Comércio de Artigos Ltda/";
  EXPECT_EQ(d.ChaveTributos, "Fonte IBPT");
  EXPECT_EQ(d.Email, "nf@papelaria-ipe.example");
  EXPECT_EQ(d.EspessuraBorda, 2);
  EXPECT_TRUE(d.ExibeCampoFatura);
  EXPECT_FALSE(d.ExpandeDadosAdicionais);
  EXPECT_TRUE(d.FormularioContinuo);
  EXPECT_EQ(d.MarcaDagua, "SEM VALOR FISCAL");
  EXPECT_DOUBLE_EQ(d.MargemDireita, 5.1);
  EXPECT_DOUBLE_EQ(d.MargemEsquerda, 6.2);
  EXPECT_DOUBLE_EQ(d.MargemInferior, 7.3);
  EXPECT_DOUBLE_EQ(d.MargemSuperior, 8.4);
  EXPECT_TRUE(d.MostraPreview);
  EXPECT_FALSE(d.MostraStatus);
  EXPECT_EQ(d.NumCopias, 2);
  EXPECT_EQ(d.PosCanhoto, 1);
  EXPECT_EQ(d.TipoDANFE, 2);
  EXPECT_EQ(d.TributosTipo, 1);
  EXPECT_DOUBLE_EQ(d.TributosPercentual, 12.5);
  EXPECT_EQ(d.FastFile, PastaExec() + "Reports/DANFeRetratoNovo.fr3");
  EXPECT_EQ(d.FastFileEvento, PastaExec() + "Reports/EVENTOS.fr3");
  EXPECT_EQ(d.PathPDF, pasta + "NFe/PDF");
  EXPECT_EQ(d.Sistema, "Tirsel - Mercatil");
  EXPECT_EQ(d.Usuario, "SERVIDOR");
  // The logo from the database is written byte for byte to Logo/LogoDANFe.bmp under the company's
  // folder.
  EXPECT_EQ(d.Logo, pasta + "Logo/LogoDANFe.bmp");
  EXPECT_EQ(ReadFileText(d.Logo), logo);
  // The last printed form configured is recorded as the attached one; after ConfiguraDANFCe it
  // becomes DANFCe.
  EXPECT_EQ(Operacao.DANFeAnexado(), TDANFeAnexado::DANFe);

  // The DANFCe logo is taken from a file already in the Logo folder.
  WriteFileText(pasta + "Logo/LogoDANFCe.bmp", "BM cupom");
  ASSERT_TRUE(Operacao.ConfiguraDANFCe());
  const TConfiguracaoDANFe& c = Operacao.ConfiguracaoDANFCe();
  // TipoDANFE 4 and its own report file; the remaining fields stay as read for the DANFE.
  EXPECT_EQ(c.TipoDANFE, 4);
  EXPECT_EQ(c.FastFile, PastaExec() + "Reports/DANFeNFCe.fr3");
  EXPECT_EQ(c.FastFileEvento, PastaExec() + "Reports/EVENTOS.fr3");
  EXPECT_EQ(c.Logo, pasta + "Logo/LogoDANFCe.bmp");
  EXPECT_FALSE(c.ImprimeNomeFantasia);
  // The rest as the DANFE's: one printed-form component serves both.
  EXPECT_EQ(c.MarcaDagua, "SEM VALOR FISCAL");
  EXPECT_DOUBLE_EQ(c.MargemEsquerda, 6.2);
  EXPECT_EQ(c.NumCopias, 2);
  EXPECT_EQ(c.Sistema, "Tirsel - Mercatil");
  EXPECT_EQ(Operacao.DANFeAnexado(), TDANFeAnexado::DANFCe);
}

}  // namespace
