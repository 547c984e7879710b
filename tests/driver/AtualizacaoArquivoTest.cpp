// A program update from end to end, through the task driver on a demo install tree: the
// maker's web API (its stand-in) offers 2.0.0.0 of a program installed at 1.0.0.0, and the
// package lies on a local HTTPS (or plain HTTP) file server.
//
// The driver runs under faketime, and the stand-ins' test CA is valid from the moment it
// was made, so every run is set at the real present moment.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "runtime/Versao.h"
#include "support/ArquivoVersionado.h"
#include "support/ChavesAssinatura.h"
#include "support/FileStub.h"
#include "support/ServiceRun.h"
#include "support/TempFolder.h"
#include "support/WebApiStub.h"

namespace {

namespace fs = std::filesystem;

class AtualizacaoArquivoTest : public ServiceRun {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Api.Running());
    ASSERT_TRUE(Https.Running());
    ASSERT_TRUE(Chaves.Ok());
    Parametro("ApiWebURL", Api.BaseUrl());
    Parametro("DownloadCertificadoCA", Https.CaFile());
    Versionado(Instalado(), "1.0.0.0");
    ZipVersionado(Pacotes.Path() + "qrMain.zip", {{"qrMain.exe", "2.0.0.0"}});
    Pacote = ReadFileText(Pacotes.Path() + "qrMain.zip");
  }

  ProcessResult Tarefa(const std::string& argumento) { return RunTarefa(PresentMoment(), argumento); }
  std::string LogDeHoje() const {
    const std::string agora = PresentMoment();
    return LogTarefa(agora.substr(0, 4) + agora.substr(5, 2) + agora.substr(8, 2));
  }

  // The offer of the web API, then the day's verification and the check row of qrMain.exe
  // executed: the id of the download row it queued.
  std::string DownloadOferecido(const std::string& url) {
    Api.Answer(R"({"Arquivo": "qrMain.zip", "Versao": "2.0.0.0", "URL": ")" + url + R"("})");
    EXPECT_EQ(Tarefa("-VERIFICA=Arquivo").ExitCode, 0);
    const Rows verificacao = Linhas("cmdArquivoVerificar", "qrMain.exe");
    if (verificacao.size() != 1) return "";
    const ProcessResult execucao = Tarefa("-EXECUTA=" + verificacao[0][0]);
    EXPECT_EQ(execucao.ExitCode, 0) << execucao.StdOut << LogDeHoje();
    const Rows downloads = Linhas("cmdArquivoBaixar", "qrMain.exe");
    return downloads.size() == 1 ? downloads[0][0] : "";
  }

  // The rows of the command for the file: id, URL parameter, executed.
  Rows Linhas(const std::string& comando, const std::string& arquivo) const {
    return Query(
        "SELECT agd.ID_AGENDAMENTO, (SELECT VSTRING FROM TAREFA_AGENDAMENTO_PARAMETRO u WHERE u.ID_AGENDAMENTO = "
        "agd.ID_AGENDAMENTO AND u.NOME = 'URL'), agd.EXECUCAO FROM TAREFA_AGENDAMENTO agd JOIN "
        "TAREFA_AGENDAMENTO_PARAMETRO prm ON prm.ID_AGENDAMENTO = agd.ID_AGENDAMENTO AND prm.NOME = 'ARQUIVO' "
        "WHERE agd.COMANDO = '" + comando + "' AND prm.VSTRING = '" + arquivo + "' ORDER BY agd.ID_AGENDAMENTO");
  }
  std::string Executado(const std::string& id) const {
    return Query("SELECT EXECUCAO FROM TAREFA_AGENDAMENTO WHERE ID_AGENDAMENTO = " + id).at(0).at(0);
  }
  std::string Registrada() const {
    const Rows rows = Query("SELECT VERSAO FROM SISTEMA_ARQUIVOS WHERE ARQUIVO = 'qrMain.exe'");
    return rows.empty() ? std::string() : rows.at(0).at(0);
  }
  std::string Instalado() const { return Tree.PastaPrograma + "qrMain.exe"; }
  std::string Anterior() const { return Tree.PastaPrograma + "Temp/Download/qrMain.old"; }
  // The download row executed once more, which must fail and change nothing.
  void Recusado(const std::string& id, const std::string& linha) {
    const ProcessResult execucao = Tarefa("-EXECUTA=" + id);
    EXPECT_EQ(execucao.ExitCode, 1) << execucao.StdOut;
    EXPECT_NE(LogDeHoje().find(linha), std::string::npos) << linha << "\n" << LogDeHoje();
    EXPECT_EQ(Executado(id), "") << "the row stays pending";
    EXPECT_EQ(VersaoArquivo(Instalado()), "1.0.0.0");
    EXPECT_FALSE(fs::exists(Anterior()));
    EXPECT_EQ(Registrada(), "");
  }
  // The download row executed once more, which must install 2.0.0.0.
  void Instalada(const std::string& id) {
    const ProcessResult execucao = Tarefa("-EXECUTA=" + id);
    EXPECT_EQ(execucao.ExitCode, 0) << execucao.StdOut << LogDeHoje();
    EXPECT_NE(Executado(id), "");
    EXPECT_EQ(VersaoArquivo(Instalado()), "2.0.0.0");
    EXPECT_EQ(VersaoArquivo(Anterior()), "1.0.0.0");
    EXPECT_EQ(Registrada(), "2000");
  }

  WebApiStub Api;
  FileStub Https{true};
  ChavesAssinatura Chaves;
  TempFolder Pacotes;
  std::string Pacote;
};

TEST_F(AtualizacaoArquivoTest, TheOfferIsQueuedOnceThenFetchedOverHttpsAndInstalledOnlyWithItsSignature) {
  Https.Put("qrMain.zip", Pacote);
  const std::string url = Https.BaseUrl() + "qrMain.zip";
  const std::string id = DownloadOferecido(url);
  ASSERT_NE(id, "");
  // A second verification the same day writes nothing more.
  Tarefa("-VERIFICA=Arquivo");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM TAREFA_AGENDAMENTO WHERE COMANDO = 'cmdArquivoVerificar'").at(0).at(0), "6");
  EXPECT_EQ(Linhas("cmdArquivoBaixar", "qrMain.exe"), (Rows{{id, url, ""}}));
  EXPECT_EQ(Query("SELECT COUNT(*) FROM SISTEMA_REGISTRO WHERE REGISTRO STARTING WITH 'EXECATUALIZACAOARQUIVOS'")
                .at(0)
                .at(0),
            "1");
  ASSERT_EQ(Api.Requests().size(), 1u);
  EXPECT_NE(Api.Requests()[0].Conteudo.find(R"("Arquivo":"qrMain.exe")"), std::string::npos);

  // Signed packages only: another file's signature is refused before anything is unpacked.
  Parametro("DownloadChavePublica", Chaves.Publica("ed"));
  Https.Put("qrMain.zip.sig", Chaves.Assina("ed", "outro pacote"));
  Recusado(id, "-Assinatura inválida = ");

  Https.Put("qrMain.zip.sig", Chaves.Assina("ed", Pacote));
  Instalada(id);
}

TEST_F(AtualizacaoArquivoTest, APlainHttpAddressIsFetchedOnlyOnceItsHostIsAllowed) {
  FileStub http;
  ASSERT_TRUE(http.Running());
  http.Put("qrMain.zip", Pacote);
  const std::string url = http.BaseUrl() + "qrMain.zip";
  const std::string id = DownloadOferecido(url);
  ASSERT_NE(id, "");

  Recusado(id, "-Endereço não permitido = " + url + ";");
  EXPECT_TRUE(http.Paths().empty());

  Parametro("DownloadHttpPermitidos", "127.0.0.1");
  Instalada(id);
}

}  // namespace
