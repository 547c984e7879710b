// The DFe distribution end to end through the task driver on a demo install tree: the
// daily row written by the verification and executed against the stand-in of the
// national service, over TLS with the shop's certificate from the database.
//
// The driver runs under faketime, and the test CAs are valid from the moment they were
// made, so every run is set at the real present moment.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/DFeDocumentos.h"
#include "support/DFeStub.h"
#include "support/ServiceRun.h"

namespace {

std::string Hex(const std::string& bytes) {
  static const char* const digitos = "0123456789ABCDEF";
  std::string hex;
  for (const unsigned char c : bytes) hex.append(1, digitos[c >> 4]).append(1, digitos[c & 15]);
  return hex;
}

class DFeDriverTest : public ServiceRun {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Cliente.Pfx().empty());
    ASSERT_TRUE(Stub.Running());
    Execute("INSERT INTO CONFIG_CERTIFICADO (ID_EMITENTE, TIPO, ARQUIVO_PFX, SENHA) VALUES (1, 1, x'" +
            Hex(Cliente.Pfx()) + "', '" + CertificadoCliente::Senha() + "');"
            "UPDATE SYSTEM_CONFIG_NFCOMPRA SET MAX_CONSULTAS = 5;");
    Parametro("DFeDistribuicaoURLHomologacao", Stub.Url());
    Parametro("DFeDistribuicaoCertificadoCA", Stub.CaFile());
    Parametro("NFeWebServTimeOut", "5000");
    Parametro("VerificaInternet", "0");
  }

  ProcessResult Tarefa(const std::string& argumento) { return RunTarefa(PresentMoment(), argumento); }
  // The executed row run again, as an operator asks for it.
  ProcessResult DeNovo(const std::string& id) {
    return RunTarefa(PresentMoment(), std::vector<std::string>{"-EXECUTA=" + id, "-FORCAR"});
  }
  std::string Dia() const {
    const std::string agora = PresentMoment();
    return agora.substr(0, 4) + agora.substr(5, 2) + agora.substr(8, 2);
  }
  std::string LogDeHoje() const { return LogTarefa(Dia()); }
  std::string Contagem(const std::string& tabela) const {
    return Query("SELECT COUNT(*) FROM " + tabela).at(0).at(0);
  }

  CertificadoCliente Cliente;
  DFeStub Stub{Cliente};
};

TEST_F(DFeDriverTest, TheDailyRowFetchesTheCompanysDocumentsAndEndsWhereTheServiceHasNothingFurther) {
  ASSERT_EQ(Tarefa("-VERIFICA=DFe").ExitCode, 0) << LogDeHoje();
  ASSERT_EQ(Tarefa("-VERIFICA=DFe").ExitCode, 0) << LogDeHoje();
  const Rows linhas = Query(
      "SELECT agd.ID_AGENDAMENTO, agd.TIPO, agd.COMANDO FROM TAREFA_AGENDAMENTO agd JOIN TAREFA tar ON "
      "tar.ID_TAREFA = agd.ID_TAREFA WHERE tar.TIPO = 'ttaDFe'");
  ASSERT_EQ(linhas.size(), 1u) << "the daily row is written once";
  EXPECT_EQ(linhas[0][1], "tagDiario");
  EXPECT_EQ(linhas[0][2], "cmdDFeDistribuicaoExecutar");
  EXPECT_NE(LogDeHoje().find("-Tarefa: DFe diário;"), std::string::npos);
  const std::string id = linhas[0][0];

  const std::string a = dfe::Chave("000001234"), b = dfe::Chave("000005678");
  Stub.Documentos({{1, "resNFe_v1.01.xsd", dfe::Resumo(a)},
                   {2, "procNFe_v4.00.xsd", dfe::Processo(a)},
                   {3, "procEventoNFe_v1.00.xsd", dfe::ProcessoEvento(a)},
                   {4, "resNFe_v1.01.xsd", dfe::Resumo(b)}},
                  2);
  const ProcessResult execucao = Tarefa("-EXECUTA=" + id);
  EXPECT_EQ(execucao.ExitCode, 0) << execucao.StdOut << LogDeHoje();
  EXPECT_NE(Query("SELECT EXECUCAO FROM TAREFA_AGENDAMENTO WHERE ID_AGENDAMENTO = " + id).at(0).at(0), "");
  EXPECT_EQ(Stub.Requests().size(), 2u);
  EXPECT_EQ(Query("SELECT NF_CHAVE, XML FROM NFCOMPRA_MANIFESTO ORDER BY NF_CHAVE"),
            (Rows{{a, "1"}, {b, ""}}));
  EXPECT_EQ(Query("SELECT NF_CHAVE, TP_EVENTO FROM NFCOMPRA_MANIFESTO_EVENTO"), (Rows{{a, "210210"}}));
  EXPECT_EQ(Query("SELECT ULTIMO_NSU FROM SYSTEM_CONFIG_NFCOMPRA").at(0).at(0), "4");
  EXPECT_EQ(Query("SELECT NSU_ULTIMO FROM DFE_CONSULTA ORDER BY ID_DFECONSULTA"), (Rows{{"2"}, {"4"}}));
  const std::string pasta = Tree.PastaPrograma + "Log/LogDFe_" + Dia() + "_";
  EXPECT_TRUE(std::filesystem::exists(pasta + "0_.log"));
  EXPECT_TRUE(std::filesystem::exists(pasta + "0_ID135240000000099.log"));
  EXPECT_TRUE(std::filesystem::exists(pasta + "1_.log"));
  EXPECT_NE(LogDeHoje().find("DataOperacao.ComandoDFeDistribuicaoConsulta = Sim;"), std::string::npos);

  // Nothing newer: 137 ends the run with its written result, the row left pending.
  EXPECT_EQ(DeNovo(id).ExitCode, 1);
  EXPECT_NE(LogDeHoje().find("-Retorno = 137 - Nenhum documento localizado;"), std::string::npos);
  EXPECT_EQ(Stub.Requests().back().UltNSU, "000000000000004");

  // A page whose NSU never advances is asked for once.
  Stub.Mode("stuck");
  const std::size_t antes = Stub.Requests().size();
  EXPECT_EQ(DeNovo(id).ExitCode, 0);
  EXPECT_EQ(Stub.Requests().size(), antes + 1);
  EXPECT_NE(LogDeHoje().find("-NSU retornado não avançou (4); consultas encerradas;"), std::string::npos);

  // Again from NSU 0, by the operator's choice: the keys' rows are updated, not doubled.
  Stub.Documentos({{1, "resNFe_v1.01.xsd", dfe::Resumo(a)}, {2, "procNFe_v4.00.xsd", dfe::Processo(a)},
                   {3, "procEventoNFe_v1.00.xsd", dfe::ProcessoEvento(a)}, {4, "resNFe_v1.01.xsd", dfe::Resumo(b)}},
                  2);
  Parametro("DFeUltimoNSUzerado", "1");
  EXPECT_EQ(DeNovo(id).ExitCode, 0) << LogDeHoje();
  EXPECT_EQ(Contagem("NFCOMPRA_MANIFESTO"), "2");
  EXPECT_EQ(Contagem("NFCOMPRA_MANIFESTO_EVENTO"), "2");
  EXPECT_NE(LogDeHoje().find("-NSU zerado por escolha do operador (DFeUltimoNSUzerado = 1);"), std::string::npos);
}

TEST_F(DFeDriverTest, AServerWhoseCertificateIsOutsideTheCaFileIsRefused) {
  const TestCertificates outra(true);
  Parametro("DFeDistribuicaoCertificadoCA", outra.CaFile());
  Stub.Documentos({{1, "resNFe_v1.01.xsd", dfe::Resumo(dfe::Chave())}}, 50);
  ASSERT_EQ(Tarefa("-VERIFICA=DFe").ExitCode, 0);
  const std::string id = Query("SELECT ID_AGENDAMENTO FROM TAREFA_AGENDAMENTO WHERE COMANDO = "
                               "'cmdDFeDistribuicaoExecutar'").at(0).at(0);
  // As written, a request that fails ends the command as done.
  EXPECT_EQ(Tarefa("-EXECUTA=" + id).ExitCode, 0);
  EXPECT_TRUE(Stub.Requests().empty());
  const std::string log = LogDeHoje();
  const std::size_t erro = log.find("-EDistribuicaoDFe: ");
  ASSERT_NE(erro, std::string::npos) << log;
  EXPECT_NE(log.find("certificate", erro), std::string::npos) << log.substr(erro, 200);
  EXPECT_EQ(Contagem("NFCOMPRA_MANIFESTO"), "0");
  EXPECT_EQ(Contagem("DFE_CONSULTA"), "0");
}

}  // namespace
