/*
 * Tests how TDataArquivo fetches a file: copying it from the central share, downloading it over
 * HTTPS with an optional signature check and a size limit, downloading over plain HTTP only from
 * allow-listed hosts, and a browser fallback that takes over a file the user already downloaded.
 * SetUp trusts the stub server's CA, points the share and the user's downloads folder at temporary
 * folders, and marks the computer as not the central one. Each test calls Marca just before the
 * call it checks. It then reads only the later log lines through LogLines or Tem, and checks the
 * files in Work and the rows queued in TAREFA_AGENDAMENTO.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "commands/UnitArquivo.Data.h"
#include "runtime/ConfigIni.h"
#include "session/UnitSession.Equipamento.Data.h"
#include "session/UnitSession.Parametro.Data.h"
#include "support/ChavesAssinatura.h"
#include "support/DadosDatabase.h"
#include "support/FileStub.h"
#include "support/OwnLogLines.h"
#include "support/SessionFixture.h"
#include "support/TempFolder.h"

namespace {

using Lines = std::vector<std::string>;

class ArquivoDownloadTest : public SessionFixture {
 protected:
  // Parameters are written through the session, so SessionStart must succeed first. Servidor is
  // false because the share fetch refuses the central computer, as the test at 180 shows.
  void SetUp() override {
    ASSERT_TRUE(Session.SessionStart()) << Log();
    Session.Equipamento().EquiptoPC.Servidor = false;
    ASSERT_TRUE(Https.Running());
    ASSERT_TRUE(Session.Parametros().GravaParametro("DownloadCertificadoCA", Https.CaFile()));
    GravaParametroIni("ARQUIVO", "PastaCentral", Share.Path());
    GravaParametroIni("EXECUCAO", "PastaUsuarioDownloads", Downloads.Path());
    // Work is the folder that downloads land in. The share copy, the HTTPS download and the
    // browser fallback all publish their result here.
    Work = Program.Path() + "Temp/Download/";
  }

  // Writes DownloadModo. The log shows 1 as DowModRede and 0 as DowModTodos.
  void Modo(int modo) { ASSERT_TRUE(Session.Parametros().GravaParametro("DownloadModo", modo)); }
  // Stores the current log length. LogLines then skips everything written earlier, including SetUp
  // and earlier loop passes.
  void Marca() { FMark = Log().size(); }
  Lines LogLines() const {
    // Passes OwnLogLines the log from the mark and a predicate for lines that begin with
    // "DataArquivo.". The expected lists show that the result also keeps the "-" lines inside
    // those blocks.
    return OwnLogLines(Log(), FMark, [](const std::string& l) { return l.rfind("DataArquivo.", 0) == 0; });
  }
  // Matches whole lines only. Tests that need a prefix use std::any_of with rfind(…, 0) instead.
  bool Tem(const std::string& line) const {
    const Lines lines = LogLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // The queued rows: command, computer, parameter name and text.
  Rows Agendados() const {
    // Returns one row per parameter of each queued task, ordered by task and parameter name so the
    // comparison is stable. The queued install in the test at 355 gives two rows: ARQUIVO and
    // VERSAO.
    return Dados.Query(
        "SELECT A.COMANDO, A.TIPO, A.ID_EQUIPAMENTO, P.NOME, P.VSTRING FROM TAREFA_AGENDAMENTO A "
        "JOIN TAREFA_AGENDAMENTO_PARAMETRO P ON P.ID_AGENDAMENTO = A.ID_AGENDAMENTO ORDER BY A.ID_AGENDAMENTO, P.NOME");
  }
  // The id as text, because query columns come back as strings.
  std::string Equipamento() { return std::to_string(Session.Equipamento().EquiptoPC.IdEquipamento); }

  // The HTTPS stub whose CA file SetUp trusts. Put publishes a file under BaseUrl, and Dir() holds
  // the published files.
  FileStub Https{true};
  TempFolder Share;
  TempFolder Downloads;
  std::string Work;

 private:
  // Starts at zero, so without a Marca call LogLines covers the whole log.
  std::size_t FMark = 0;
};

TEST_F(ArquivoDownloadTest, TheShareIsCopiedLeavingItIntactAndInstalledAtOnce) {
  WriteFileText(Share.Path() + "qrMain.exe", "novo");
  std::filesystem::create_directories(Work);
  // A previous download under the zip name. The fetch must keep it as .zip.old instead of
  // overwriting it.
  WriteFileText(Work + "qrMain.zip", "anterior");
  Modo(1);
  TDataArquivo arquivo(nullptr, &Session);
  Marca();
  // With an empty path and mode 1, the file is taken from PastaCentral and installed in the same
  // call.
  EXPECT_TRUE(arquivo.ComandoExecutaDownloadArquivo("qrMain.exe", "", {})) << Log();

  EXPECT_EQ(ReadFileText(Share.Path() + "qrMain.exe"), "novo");
  EXPECT_EQ(ReadFileText(Program.Path() + "qrMain.exe"), "novo");
  EXPECT_EQ(ReadFileText(Work + "qrMain.zip.old"), "anterior");
  EXPECT_FALSE(std::filesystem::exists(Work + "qrMain.zip"));
  EXPECT_EQ(arquivo.FDownloadFile, Work + "qrMain.exe");
  // Installed at once: no installation row waits for a later pass.
  EXPECT_TRUE(Agendados().empty());
  const Lines esperadas = {"DataArquivo.DownloadArquivoRede:",
                           "-Verifica: Equipamento;",
                           "-Verifica: Arquivo informado;",
                           "-Verifica: Caminho informado;",
                           "-Caminho = " + Share.Path() + ";",
                           "-Verifica: Diretório de destino;",
                           "-Diretório de destino = " + Work + ";",
                           "-Verifica: Arquivo zip.old;",
                           "-Backup download anterior = " + Work + "qrMain.zip;",
                           "-Executa: Download do arquivo em rede;",
                           "-Arquivo esperado = " + Share.Path() + "qrMain.exe;",
                           "-Arquivo destino = " + Work + "qrMain.exe;",
                           "-Arquivo baixado: " + Work + "qrMain.exe;",
                           "DataArquivo.DownloadArquivoRede = Sim;",
                           "DataArquivo.DownloadArquivoRede;"};
  const Lines lines = LogLines();
  // Guards the slices below. The lines between the share block and the last four belong to the
  // installation and are not compared here.
  ASSERT_GE(lines.size(), 6u + esperadas.size());
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 6),
            (Lines{"DataArquivo.ComandoExecutaDownloadArquivo:", "-FArquivo = qrMain.exe;", "-FCaminho = ;",
                   "-Verifica: Modo de download;", "-FModoDownload = DowModRede;", "-Executa: Download do arquivo;"}));
  EXPECT_EQ(Lines(lines.begin() + 6, lines.begin() + 6 + esperadas.size()), esperadas);
  // The installation block closes before the download command reports its result.
  EXPECT_EQ(Lines(lines.end() - 4, lines.end()),
            (Lines{"DataArquivo.ComandoExecutaInstalacaoArquivo;", "-Arquivo instalado;",
                   "DataArquivo.ComandoExecutaDownloadArquivo = Sim;", "DataArquivo.ComandoExecutaDownloadArquivo;"}));
}

TEST_F(ArquivoDownloadTest, TheNetworkFetchRefusesTheCentralComputerAMissingFileAndForeignNames) {
  WriteFileText(Share.Path() + "qrMain.exe", "novo");
  struct Case {
    const char* arquivo;
    const char* caminho;
    bool servidor;
    const char* linha;
  };
  // Each case builds a fresh TDataArquivo after the mark, so FDownloadFile can only have been set
  // by that case's call.
  for (const Case& c : {Case{"qrMain.exe", "", true, "-Equipamento central;"},
                        Case{"qrUpdate.exe", "", false, "-Arquivo para download não encontrado;"},
                        Case{"qrMain.exe", "https://arquivos.example/", false, "-Arquivo para download não encontrado;"},
                        Case{"../../etc/passwd", "", false, "-Arquivo não gerenciado = ../../etc/passwd;"}}) {
    SCOPED_TRACE(c.arquivo);
    Session.Equipamento().EquiptoPC.Servidor = c.servidor;
    Marca();
    TDataArquivo arquivo(nullptr, &Session);
    EXPECT_FALSE(arquivo.DownloadArquivoRede(c.arquivo, c.caminho));
    EXPECT_TRUE(Tem(c.linha)) << Log();
    EXPECT_EQ(arquivo.FDownloadFile, "");
  }
  // No case left a copy in Work.
  EXPECT_FALSE(std::filesystem::exists(Work + "qrMain.exe"));
}

// With a key configured, a file on the share needs its matching signature beside it too.
TEST_F(ArquivoDownloadTest, WithAKeyTheShareCopyNeedsItsSignatureBesideIt) {
  ChavesAssinatura chaves;
  ASSERT_TRUE(chaves.Ok());
  WriteFileText(Share.Path() + "qrMain.exe", "novo");
  // Once a public key is configured, share copies are checked against a .sig file as well.
  ASSERT_TRUE(Session.Parametros().GravaParametro("DownloadChavePublica", chaves.Publica("ed")));
  struct Case {
    const char* nome;
    std::string assinatura;  // empty: no .sig beside the file
    bool aceito;
    std::string linha;
  };
  const std::vector<Case> cases = {
      {"missing", "", false, "-Assinatura não encontrada = " + Share.Path() + "qrMain.exe.sig;"},
      {"another file's", chaves.Assina("ed", "velho"), false, "-Assinatura inválida = "},
      {"matching", chaves.Assina("ed", "novo"), true, "-Arquivo baixado: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nome);
    // The .sig is removed on each pass so that a case never inherits the previous case's
    // signature.
    std::filesystem::remove(Share.Path() + "qrMain.exe.sig");
    if (!c.assinatura.empty()) WriteFileText(Share.Path() + "qrMain.exe.sig", c.assinatura);
    Marca();
    TDataArquivo arquivo(nullptr, &Session);
    EXPECT_EQ(arquivo.DownloadArquivoRede("qrMain.exe", ""), c.aceito) << Log();
    const Lines lines = LogLines();
    // A prefix match, because the invalid-signature line ends with details this test does not fix.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(c.linha, 0) == 0; }))
        << Log();
    EXPECT_EQ(std::filesystem::exists(Work + "qrMain.exe"), c.aceito);
  }
}

// With a key configured, only a file whose signature beside it matches is accepted; the
// earlier fetch is kept as .zip.old in every case.
TEST_F(ArquivoDownloadTest, AnHttpsDownloadIsAcceptedOnlyWithAMatchingSignature) {
  ChavesAssinatura chaves;
  ASSERT_TRUE(chaves.Ok());
  const std::string zip = "conteúdo do pacote 2.0.0.0";
  Https.Put("qrMain.zip", zip);
  struct Case {
    const char* nome;
    const char* chave;       // empty: no key configured
    std::string assinatura;  // empty: no .sig published
    bool aceito;
    std::string linha;
  };
  // There are six cases. With no key, an unsigned file is accepted. Ed25519 and RSA signatures are
  // each accepted under their own key. A missing .sig, a signature over other content, and a
  // signature made with the other key are all refused.
  const std::vector<Case> cases = {
      {"no key", "", "", true, "AfterDownload: FileOK;"},
      {"ed25519", "ed", chaves.Assina("ed", zip), true, "AfterDownload: FileOK;"},
      {"rsa", "rsa", chaves.Assina("rsa", zip), true, "AfterDownload: FileOK;"},
      {"missing", "ed", "", false, "-Assinatura não encontrada = " + Https.BaseUrl() + "qrMain.zip.sig;"},
      {"another file's", "ed", chaves.Assina("ed", "outro"), false,
       "-Assinatura inválida = Assinatura não confere com o arquivo: "},
      {"another key's", "ed", chaves.Assina("rsa", zip), false, "-Assinatura inválida = Assinatura não confere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nome);
    std::filesystem::remove_all(Work);
    std::filesystem::create_directories(Work);
    // Seeds an earlier fetch. Every case, accepted or refused, must leave it as qrMain.zip.old.
    WriteFileText(Work + "qrMain.zip", "1.0.0.0");
    // Unpublishes the previous case's signature from the stub's files folder.
    std::filesystem::remove(Https.Dir() + "files/qrMain.zip.sig");
    if (!c.assinatura.empty()) Https.Put("qrMain.zip.sig", c.assinatura);
    // An empty C string means no key, and the key parameter is written as empty.
    const std::string chave = *c.chave ? chaves.Publica(c.chave) : "";
    ASSERT_TRUE(Session.Parametros().GravaParametro("DownloadChavePublica", chave));
    Marca();
    TDataArquivo arquivo(nullptr, &Session);
    EXPECT_EQ(arquivo.DownloadArquivoHTTP("qrMain.exe", Https.BaseUrl() + "qrMain.zip"), c.aceito) << Log();
    // The two flags mirror the return value.
    EXPECT_EQ(arquivo.FDownloadOK, c.aceito);
    EXPECT_EQ(arquivo.FDownloadFail, !c.aceito);
    const Lines lines = LogLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(c.linha, 0) == 0; }))
        << Log();
    EXPECT_EQ(ReadFileText(Work + "qrMain.zip.old"), "1.0.0.0");
    // Whatever was refused never lies under the final name.
    EXPECT_EQ(std::filesystem::exists(Work + "qrMain.zip"), c.aceito);
    if (c.aceito) {
      EXPECT_EQ(ReadFileText(Work + "qrMain.zip"), zip);
      EXPECT_EQ(arquivo.FDownloadFile, Work + "qrMain.zip");
      // The logged byte count equals the published body's size.
      EXPECT_TRUE(Tem("-BytesToDownload = " + std::to_string(zip.size()) + ";"));
      EXPECT_TRUE(Tem("DataArquivo.DownloadArquivoHTTP = Sim;"));
    }
    // The signature fetched for the check is not left behind in Work.
    EXPECT_FALSE(std::filesystem::exists(Work + "qrMain.zip.sig"));
  }
}

// AtualizacaoTamanhoMaximoMB bounds what a server may send, whether it says how much or
// not; nothing is published and the earlier fetch stays as .zip.old.
TEST_F(ArquivoDownloadTest, AnHttpsDownloadPastTheSizeLimitIsRefusedWithItsReason) {
  ASSERT_TRUE(Session.Parametros().GravaParametro("AtualizacaoTamanhoMaximoMB", 1));
  // One MiB is 1024 × 1024 = 1048576 bytes. The body is one byte longer, 1048577, and the refusal
  // message names 1048576.
  Https.Put("qrMain.zip", std::string(1024 * 1024 + 1, 'z'));
  const std::string url = Https.BaseUrl() + "qrMain.zip";
  for (const char* modo : {"normal", "chunked"}) {
    SCOPED_TRACE(modo);
    // The stub serves the body in each mode this loop names, so the limit is checked on both
    // paths.
    Https.Mode(modo);
    std::filesystem::remove_all(Work);
    std::filesystem::create_directories(Work);
    WriteFileText(Work + "qrMain.zip", "1.0.0.0");
    Marca();
    TDataArquivo arquivo(nullptr, &Session);
    EXPECT_FALSE(arquivo.DownloadArquivoHTTP("qrMain.exe", url));
    EXPECT_TRUE(arquivo.FDownloadFail);
    EXPECT_TRUE(Tem("-Erro = Arquivo excede o limite de 1048576 bytes para download: " + url + ";")) << Log();
    EXPECT_FALSE(std::filesystem::exists(Work + "qrMain.zip"));
    EXPECT_EQ(ReadFileText(Work + "qrMain.zip.old"), "1.0.0.0");
    // Only qrMain.zip.old remains, so no partial download is left in Work.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Work), {}), 1);
  }
}

TEST_F(ArquivoDownloadTest, PlainHttpIsFetchedOnlyFromAllowListedHostsAndABlankAddressNeedsABase) {
  FileStub http;
  http.Put("qrUpdate.zip", "pacote");
  const std::string url = http.BaseUrl() + "qrUpdate.zip";
  TDataArquivo arquivo(nullptr, &Session);

  Marca();
  EXPECT_FALSE(arquivo.DownloadArquivoHTTP("qrUpdate.exe", url));
  EXPECT_TRUE(Tem("-Endereço não permitido = " + url + ";"));
  // No path reached the stub, so the address was refused before any request.
  EXPECT_TRUE(http.Paths().empty());

  Marca();
  EXPECT_FALSE(arquivo.DownloadArquivoHTTP("qrUpdate.exe", ""));
  EXPECT_EQ(LogLines(), (Lines{"DataArquivo.DownloadArquivoHTTP:", "-Verifica: Arquivo informado;",
                               "-Verifica: Caminho informado;", "-Caminho não informado;",
                               "DataArquivo.DownloadArquivoHTTP;"}));

  ASSERT_TRUE(Session.Parametros().GravaParametro("DownloadHttpPermitidos", "arquivos.example; 127.0.0.1"));
  ASSERT_TRUE(Session.Parametros().GravaParametro("DownloadURLBase", http.BaseUrl()));
  Marca();
  EXPECT_TRUE(arquivo.DownloadArquivoHTTP("qrUpdate.exe", "")) << Log();
  // The blank address became DownloadURLBase followed by the zip name derived from qrUpdate.exe.
  EXPECT_TRUE(Tem("-FCaminho = " + url + ";"));
  EXPECT_EQ(ReadFileText(Work + "qrUpdate.zip"), "pacote");
}

TEST_F(ArquivoDownloadTest, TheBrowserFallbackTakesOverAFileAlreadyDownloaded) {
  const std::string url = "https://arquivos.example/versoes/qrMain%20novo.zip";
  TDataArquivo arquivo(nullptr, &Session);
  Marca();
  // With no desktop, the fallback cannot open a browser and fails.
  EXPECT_FALSE(arquivo.DownloadArquivoNavegador("qrMain.exe", url));
  EXPECT_TRUE(Tem("-Navegador indisponível sem área de trabalho;")) << Log();

  // The expected name is the URL's last segment with %20 decoded to a space.
  WriteFileText(Downloads.Path() + "qrMain novo.zip", "baixado pelo usuário");
  Marca();
  EXPECT_TRUE(arquivo.DownloadArquivoNavegador("qrMain.exe", url)) << Log();
  EXPECT_TRUE(Tem("-Arquivo de destino = qrMain novo.zip;"));
  EXPECT_TRUE(Tem("-Arquivo download anterior existente = " + Downloads.Path() + "qrMain novo.zip;"));
  // The found file is copied into Work under the requested file's base name with .zip, and the
  // user's copy stays in place.
  EXPECT_EQ(arquivo.FDownloadFile, Work + "qrMain.zip");
  EXPECT_EQ(ReadFileText(Work + "qrMain.zip"), "baixado pelo usuário");
  EXPECT_TRUE(std::filesystem::exists(Downloads.Path() + "qrMain novo.zip"));
}

// DownloadModo 0 tries the share, then HTTP, then the browser, and stops at the first
// that fetches the file.
TEST_F(ArquivoDownloadTest, AllModesStopAtTheFirstFetchAndFailWhenNoneFetches) {
  Https.Put("qrInstall.zip", "instalador");
  Modo(0);
  TDataArquivo arquivo(nullptr, &Session);
  Marca();
  // Mode 0: the share has no qrInstall.exe, so the HTTPS step fetches the file and the browser
  // step is never reached.
  EXPECT_TRUE(arquivo.ComandoExecutaDownloadArquivo("qrInstall.exe", Https.BaseUrl() + "qrInstall.zip", {})) << Log();
  EXPECT_EQ(arquivo.FDownloadFile, Work + "qrInstall.zip");
  EXPECT_TRUE(Tem("-FModoDownload = DowModTodos;"));
  EXPECT_FALSE(Tem("DataArquivo.DownloadArquivoNavegador:"));
  // Here the install is queued as two parameter rows instead of being run, and VERSAO is empty.
  EXPECT_EQ(Agendados(), (Rows{{"cmdArquivoInstalar", "tagUnico", Equipamento(), "ARQUIVO", "qrInstall.zip"},
                               {"cmdArquivoInstalar", "tagUnico", Equipamento(), "VERSAO", ""}}));

  Marca();
  // nada.zip is not published, so all three ways are tried, the browser fallback included, and the
  // call fails.
  EXPECT_FALSE(arquivo.ComandoExecutaDownloadArquivo("qrInstall.exe", Https.BaseUrl() + "nada.zip", {}));
  EXPECT_TRUE(Tem("DataArquivo.DownloadArquivoNavegador:"));
  const Lines lines = LogLines();
  EXPECT_EQ(Lines(lines.end() - 2, lines.end()),
            (Lines{"-Download do arquivo não executado;", "DataArquivo.ComandoExecutaDownloadArquivo;"}));
  // A failed download queues nothing, so only the two earlier rows remain.
  EXPECT_EQ(Agendados().size(), 2u);
}

}  // namespace
