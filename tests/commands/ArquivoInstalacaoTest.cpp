/*
 * Tests how TDataArquivo installs files: ComandoExecutaInstalacaoArquivo unpacks a downloaded zip
 * in the work folder, compares versions with the installed copy, stops a running copy and swaps
 * files in the program folder; ComandoVerificaInstalacaoArquivos sweeps the work folder and
 * decides what to install. Helpers build test programs: a copy of /bin/sleep that carries a
 * version marker, used as a running process, and a shell script under the installer's name that
 * records its arguments. Processo spawns such a program and always reaps it. The fixture marks the
 * size of the day's log before each install, and Linhas compares only the lines written after that
 * mark.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "archive/ZipArchiveWriter.h"
#include "commands/UnitArquivo.Data.h"
#include "common/Clock.h"
#include "platform/ProcessList.h"
#include "runtime/Folders.h"
#include "runtime/Log.h"
#include "runtime/Versao.h"
#include "session/UnitSession.Equipamento.Data.h"
#include "session/UnitSession.Parametro.Data.h"
#include "support/ArquivoVersionado.h"
#include "support/OverlappingZip.h"
#include "support/OwnLogLines.h"
#include "support/ProgramFolder.h"
#include "support/SessionFixture.h"
#include "support/TempFolder.h"

// Lets posix_spawn hand the test's own environment to the spawned program.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// A copy of /bin/sleep at that path that also carries a version: a running program that
// ends on SIGTERM.
void ProgramaQueDorme(const std::string& caminho, const std::string& versao) {
  // Overwrites any earlier copy, so one path can be prepared again within a test.
  fs::copy_file("/bin/sleep", caminho, fs::copy_options::overwrite_existing);
  // The version marker is appended after the binary's bytes. The program still runs, and
  // VersaoArquivo can read the version.
  std::ofstream(caminho, std::ios::binary | std::ios::app) << MarcadorVersao(versao);
  fs::permissions(caminho, fs::perms(0755));
}

// A stand-in installer that records its arguments in qrInstall.args in its current folder.
void InstaladorQueAnota(const std::string& caminho) {
  // printf '%s\n' writes each argument on its own line, so "-2\n" means exactly one argument, -2.
  // Writing to .tmp and then running mv makes qrInstall.args appear only when complete. It lands
  // in the script's current folder, which the tests read as the program folder.
  WriteFileText(caminho, "#!/bin/sh\nprintf '%s\\n' \"$@\" > qrInstall.tmp && mv qrInstall.tmp qrInstall.args\n");
  fs::permissions(caminho, fs::perms(0755));
}

// Waits for the stand-in installer's record; empty after five seconds.
std::string ArgumentosDoInstalador(const std::string& pasta) {
  // Polls 50 times at 100 ms, so the wait lasts at most 5 s.
  for (int i = 0; i < 50 && !fs::exists(pasta + "qrInstall.args"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return ReadFileText(pasta + "qrInstall.args");
}

// A program run from the test, ended and reaped when the object goes.
class Processo {
 public:
  explicit Processo(const std::string& programa) {
    // Runs sleep for 60 s, long enough to outlast the install that must stop it. argv[0] is the
    // program's own path.
    char* argv[] = {const_cast<char*>(programa.c_str()), const_cast<char*>("60"), nullptr};
    EXPECT_EQ(posix_spawn(&FPid, programa.c_str(), nullptr, nullptr, argv, environ), 0);
  }
  // A negative FStatus means the process was not reaped yet. It is killed and reaped so that a
  // failing test leaves no process behind.
  ~Processo() {
    if (FStatus < 0) {
      ::kill(FPid, SIGKILL);
      Espera();
    }
  }
  // Copying is deleted because two owners would both kill and reap the same pid.
  Processo(const Processo&) = delete;
  Processo& operator=(const Processo&) = delete;

  // The wait status once it has ended.
  int Espera() {
    // Waits only once. After that the stored status is returned, and the destructor leaves the
    // process alone.
    if (FStatus < 0) ::waitpid(FPid, &FStatus, 0);
    return FStatus;
  }

 private:
  pid_t FPid = 0;
  // -1 marks a process that has not been reaped yet.
  int FStatus = -1;
};

// The running program is TirselSvcBackup; installs start with an empty work folder.
class ArquivoInstalacaoTest : public SessionFixture {
 protected:
  // Installs start with an existing, empty work folder.
  ArquivoInstalacaoTest() { fs::create_directories(Trabalho); }

  bool Instala(const std::string& arquivo, bool& finalizar) {
    // The mark is the log file's length in bytes before the call, so Linhas sees only this
    // installation.
    FMarca = ReadFileText(ArquivoLog(Now())).size();
    return Data.ComandoExecutaInstalacaoArquivo(arquivo, "", finalizar);
  }
  // The installation's own lines: the version record's block inside it is left out.
  Lines Linhas() const {
    // The predicate matches the installation's opening line.
    return OwnLogLines(ReadFileText(ArquivoLog(Now())), FMarca,
                       [](const std::string& l) { return l == "DataArquivo.ComandoExecutaInstalacaoArquivo:"; });
  }
  std::string Registrada(const std::string& arquivo) const {
    // Returns an empty string when the file has no row. Versions are stored as digits, for example
    // "1005" for 1.0.0.5.
    const Rows rows = Dados.Query("SELECT VERSAO FROM SISTEMA_ARQUIVOS WHERE ARQUIVO = '" + arquivo + "'");
    return rows.empty() ? std::string() : rows.at(0).at(0);
  }

  const std::string Pasta = Program.Path();
  const std::string Trabalho = PastaExecTempDownload();
  // The object under test, sharing the fixture's session.
  TDataArquivo Data{nullptr, &Session};

 private:
  std::size_t FMarca = 0;
};

TEST_F(ArquivoInstalacaoTest, ANewerExeFromAZipStopsTheRunningCopyAndTakesItsPlace) {
  // The installed copy has no .exe suffix and is at 1.0.0.4. The earlier unpacked qrUpdate.exe is
  // older, and the zip brings 1.0.0.5.
  ProgramaQueDorme(Pasta + "qrUpdate", "1.0.0.4");
  Versionado(Trabalho + "qrUpdate.exe", "1.0.0.3");  // unpacked by an earlier run
  ZipVersionado(Trabalho + "qrUpdate.zip", {{"qrUpdate.exe", "1.0.0.5"}});
  Processo emExecucao(Pasta + "qrUpdate");
  // Waits up to 50 × 20 ms = 1 s for the spawned copy to be seen under its .exe name, which is the
  // name the install checks.
  for (int i = 0; i < 50 && !ExecutavelEstaAberto("qrUpdate.exe"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

  bool finalizar = false;
  ASSERT_TRUE(Instala("qrUpdate.zip", finalizar)) << ReadFileText(ArquivoLog(Now()));

  // Blocks until the copy ends. The install must have stopped it with SIGTERM, not the
  // destructor's SIGKILL.
  const int status = emExecucao.Espera();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  // Stays false because the replaced file is not the running program itself.
  EXPECT_FALSE(finalizar);
  EXPECT_EQ(VersaoArquivo(Pasta + "qrUpdate"), "1.0.0.5");
  EXPECT_FALSE(fs::exists(Pasta + "qrUpdate.exe"));  // the installed name is kept
  EXPECT_EQ(fs::status(Pasta + "qrUpdate").permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(VersaoArquivo(Trabalho + "qrUpdate.old"), "1.0.0.4");
  EXPECT_EQ(Registrada("qrUpdate.exe"), "1005");  // the installed version is recorded
  for (const char* sobra : {"qrUpdate.zip", "qrUpdate.exe", "qrUpdateold.exe"})
    EXPECT_FALSE(fs::exists(Trabalho + sobra)) << sobra;

  const std::string zip = Trabalho + "qrUpdate.zip";
  // The earlier unpacked exe is set aside as old.exe before extraction and deleted once the
  // extracted one proves newer. The running copy needed two close attempts before the swap.
  EXPECT_EQ(Linhas(),
            (Lines{"DataArquivo.ComandoExecutaInstalacaoArquivo:",
                   "-FArquivo = qrUpdate.zip;",
                   "-FVersao = ;",
                   "-FFinalizar = Não;",
                   "-Verifica: Dados arquivo;",
                   "-Arquivo = qrUpdate.zip;",
                   "-Verifica: Extração de arquivo ZIP;",
                   "-Arquivo de extração = " + zip + ";",
                   "-Renomeia arquivo anterior \"exe\" para \"old.exe\";",
                   "-Extrai conteudo do arquivo \"zip\";",
                   "-Verifica: Versao do arquivo extraido com versao do arquivo anterior;",
                   "-Deleta arquivo \"old.exe\";",
                   "-Versão arquivo extraído = 1005;",
                   "-Versão arquivo execucao = 1004;",
                   "-Versão do arquivo \"exe\" extraído é superior à instalada atualmente. Seguir com instalação;",
                   "-Verifica: Instalação do arquivo EXE;",
                   "-Diretório de execução = " + Pasta + ";",
                   "-Verifica: Fechamento do arquivo à ser substituído;",
                   "-Executável à ser substituído está aberto. Tentativa(s) de fechamento = 2;",
                   "-Executa: Substituição do arquivo;",
                   "-Executável em execução = '" + Pasta + "qrUpdate';",
                   "-Executável baixado = '" + Trabalho + "qrUpdate.exe';",
                   "DataArquivo.ComandoExecutaInstalacaoArquivo = Sim;",
                   "DataArquivo.ComandoExecutaInstalacaoArquivo;"}));
}

// Versions compare field by field: 1.10.0.0 is newer than 1.9.0.15, though its digits
// (11000) are fewer than 19015.
TEST_F(ArquivoInstalacaoTest, AnOlderUnpackedExeIsDeletedAndThePreviousOneRestoredAndInstalled) {
  Versionado(Pasta + "qrMain.exe", "1.9.0.20");
  Versionado(Trabalho + "qrMain.exe", "1.10.0.0");
  ZipVersionado(Trabalho + "qrMain.zip", {{"qrMain.exe", "1.9.0.15"}});

  bool finalizar = false;
  ASSERT_TRUE(Instala("qrMain.zip", finalizar)) << ReadFileText(ArquivoLog(Now()));

  EXPECT_EQ(VersaoArquivo(Pasta + "qrMain.exe"), "1.10.0.0");
  // The replaced installed copy is kept as qrMain.old in the work folder.
  EXPECT_EQ(VersaoArquivo(Trabalho + "qrMain.old"), "1.9.0.20");
  EXPECT_FALSE(fs::exists(Trabalho + "qrMainold.exe"));
  const Lines linhas = Linhas();
  const Lines esperadas = {"-Verifica: Versao do arquivo extraido com versao do arquivo anterior;",
                           "-Deleta arquivo \"exe\" extraído;",
                           "-Renomeia arquivo anterior \"old.exe\" para \"exe\";",
                           "-Versão arquivo extraído = 11000;",
                           "-Versão arquivo execucao = 19020;",
                           "-Versão do arquivo \"exe\" extraído é superior à instalada atualmente. Seguir com instalação;"};
  // std::search requires these lines to appear together and in this order.
  EXPECT_NE(std::search(linhas.begin(), linhas.end(), esperadas.begin(), esperadas.end()), linhas.end())
      << testing::PrintToString(linhas);
}

// With nothing unpacked before, an extracted exe older than the installed one is simply deleted.
// The call still reports success.
TEST_F(ArquivoInstalacaoTest, AnExtractedExeNoNewerThanTheInstalledOneIsDeletedAndNothingIsReplaced) {
  Versionado(Pasta + "qrMain.exe", "2.0.0.0");
  ZipVersionado(Trabalho + "qrMain.zip", {{"qrMain.exe", "1.0.0.0"}});

  bool finalizar = false;
  ASSERT_TRUE(Instala("qrMain.zip", finalizar));

  EXPECT_EQ(VersaoArquivo(Pasta + "qrMain.exe"), "2.0.0.0");
  EXPECT_FALSE(fs::exists(Trabalho + "qrMain.exe"));
  EXPECT_FALSE(fs::exists(Trabalho + "qrMain.old"));
  const Lines linhas = Linhas();
  ASSERT_GE(linhas.size(), 5u);
  EXPECT_EQ(Lines(linhas.end() - 5, linhas.end()),
            (Lines{"-Versão do arquivo \"exe\" extraído é inferior à instalada atualmente;",
                   "-Deleta arquivo \"exe\" extraído;", "-Verifica: Instalação do arquivo EXE;",
                   "DataArquivo.ComandoExecutaInstalacaoArquivo = Sim;", "DataArquivo.ComandoExecutaInstalacaoArquivo;"}));
}

// Archives made on Windows carry no execution bit: the unpacked file is 0600.
TEST_F(ArquivoInstalacaoTest, AFirstInstallKeepsTheFilesOwnNameAndMakesItExecutable) {
  // A first install with nothing in the program folder.
  ZipVersionado(Trabalho + "TirselSvcRegistro.zip", {{"TirselSvcRegistro", "1.0.0.1"}});

  bool finalizar = false;
  ASSERT_TRUE(Instala("TirselSvcRegistro.zip", finalizar)) << ReadFileText(ArquivoLog(Now()));

  EXPECT_EQ(VersaoArquivo(Pasta + "TirselSvcRegistro"), "1.0.0.1");
  EXPECT_EQ(fs::status(Pasta + "TirselSvcRegistro").permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_FALSE(fs::exists(Pasta + "TirselSvcRegistro.exe"));
  // No .old is written, because nothing was replaced.
  EXPECT_FALSE(fs::exists(Trabalho + "TirselSvcRegistro.old"));
}

TEST_F(ArquivoInstalacaoTest, RefusalsLeaveTheInstalledFileAsItWas) {
  Versionado(Pasta + "qrMain.exe", "1.0.0.0");
  Versionado(Trabalho + "qrMain.exe", "1.0.0.1");
  WriteFileText(Trabalho + "qrMain.zip", "não é um zip");
  struct Caso {
    std::string Arquivo;
    std::string Linha;
  };
  // Three refusals: a name with path parts; a file named like the zip that has no central
  // directory end record; and an exe that is missing from the work folder.
  const std::vector<Caso> casos = {
      {"../../bin/sh", "-Arquivo não gerenciado;"},
      {"qrMain.zip", "-Não foi possível extrair o arquivo baixado: Arquivo zip sem o registro final do diretório central (" +
                         Trabalho + "qrMain.zip);"},
      {"qrUpdate.exe", "-Não foi possível instalar: " + Trabalho + "qrUpdate.exe não encontrado;"},
  };
  for (const Caso& caso : casos) {
    bool finalizar = false;
    // Each pass takes its own log mark, so each refusal line is looked up only in its own call's
    // lines.
    EXPECT_FALSE(Instala(caso.Arquivo, finalizar)) << caso.Arquivo;
    const Lines linhas = Linhas();
    EXPECT_NE(std::find(linhas.begin(), linhas.end(), caso.Linha), linhas.end())
        << caso.Arquivo << testing::PrintToString(linhas);
  }
  EXPECT_EQ(VersaoArquivo(Pasta + "qrMain.exe"), "1.0.0.0");
  // The executable unpacked before survives the bad archive.
  EXPECT_EQ(VersaoArquivo(Trabalho + "qrMain.exe"), "1.0.0.1");
}

// An update archive is extracted under the update's limits (AtualizacaoExtracaoMaximaMB,
// AtualizacaoEntradasMaximas) and refused when its entries share bytes; the log says why,
// and the executable unpacked before and the installed one stay.
TEST_F(ArquivoInstalacaoTest, AnArchivePastTheUpdateLimitsIsRefusedWithItsReason) {
  Versionado(Pasta + "qrMain.exe", "1.0.0.0");
  // The version marker followed by 100000 spaces of padding.
  const std::string executavel = "MZ executável " + MarcadorVersao("2.0.0.0") + std::string(100 * 1000, ' ');
  const std::string zip = Trabalho + "qrMain.zip";
  TempFolder origem;
  // Writes each name and content pair into origem and packs them all into the one zip path.
  const auto empacota = [&](const std::vector<std::pair<std::string, std::string>>& arquivos) {
    std::vector<std::string> caminhos;
    for (const auto& [nome, conteudo] : arquivos) {
      WriteFileText(origem.Path() + nome, conteudo);
      caminhos.push_back(origem.Path() + nome);
    }
    std::string erro;
    ASSERT_TRUE(WriteZipArchive(zip, caminhos, erro)) << erro;
  };
  const struct {
    const char* nome;
    std::function<void()> prepara;
    std::string linha;
  } casos[] = {
      {"entries sharing one body", [&] { WriteFileText(zip, SharedBodyZip({"qrMain.exe", "qrMain.dll"}, executavel)); },
       "Entradas sobrepostas no arquivo zip (entradas 1 e 2) (" + zip + ")"},
      {"more bytes than the limit",
       [&] {
         // The limit counts extracted bytes. dados.bin unpacks to 2 × 1024 × 1024 = 2097152 bytes,
         // past 1048576, and the reason names that entry.
         ASSERT_TRUE(Session.Parametros().GravaParametro("AtualizacaoExtracaoMaximaMB", 1));
         empacota({{"dados.bin", std::string(2 * 1024 * 1024, '\0')}, {"qrMain.exe", executavel}});
       },
       "Arquivo zip excede o limite de 1048576 bytes extraídos (dados.bin)"},
      {"more entries than the limit",
       [&] {
         // Three entries against a limit of 2.
         ASSERT_TRUE(Session.Parametros().GravaParametro("AtualizacaoEntradasMaximas", 2));
         empacota({{"qrMain.exe", executavel}, {"leia.txt", "a"}, {"notas.txt", "b"}});
       },
       "Arquivo zip com 3 entradas excede o limite de 2 (" + zip + ")"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Each pass first restores generous limits, so a previous case's tight limit cannot cause this
    // case's refusal.
    ASSERT_TRUE(Session.Parametros().GravaParametro("AtualizacaoExtracaoMaximaMB", 2048));
    ASSERT_TRUE(Session.Parametros().GravaParametro("AtualizacaoEntradasMaximas", 10000));
    // Seeds the earlier unpacked exe again, since a refused archive must leave it at 1.0.0.1.
    Versionado(Trabalho + "qrMain.exe", "1.0.0.1");
    caso.prepara();

    bool finalizar = false;
    EXPECT_FALSE(Instala("qrMain.zip", finalizar));
    const Lines linhas = Linhas();
    const std::string linha = "-Não foi possível extrair o arquivo baixado: " + caso.linha + ";";
    EXPECT_NE(std::find(linhas.begin(), linhas.end(), linha), linhas.end()) << testing::PrintToString(linhas);
    EXPECT_EQ(VersaoArquivo(Trabalho + "qrMain.exe"), "1.0.0.1");
    EXPECT_EQ(VersaoArquivo(Pasta + "qrMain.exe"), "1.0.0.0");
    // No other entry of a refused archive lands in the work folder.
    EXPECT_FALSE(fs::exists(Trabalho + "qrMain.dll"));
    EXPECT_FALSE(fs::exists(Trabalho + "dados.bin"));
  }
}

TEST_F(ArquivoInstalacaoTest, TheRunningProgramIsReplacedOnlyByTheInstallerStartedWithMinus2) {
  // TirselSvcBackup is the running program, so the install hands it to qrInstall instead of
  // swapping it itself.
  Versionado(Pasta + "TirselSvcBackup", "1.0.0.0");
  Versionado(Trabalho + "TirselSvcBackup.exe", "2.0.0.0");
  const auto instala = [&](bool esperado) {
    bool finalizar = false;
    EXPECT_EQ(Instala("TirselSvcBackup.exe", finalizar), esperado);
    EXPECT_EQ(finalizar, esperado);
    const Lines linhas = Linhas();
    // In every attempt, "-Executa: qrInstall;" is the tenth line of the block.
    EXPECT_EQ(std::find(linhas.begin(), linhas.end(), "-Executa: qrInstall;") - linhas.begin(), 9)
        << testing::PrintToString(linhas);
    // Returns the line just before the block's closing line, which carries the outcome. Returns
    // empty if the block did not close.
    return linhas.back() == "DataArquivo.ComandoExecutaInstalacaoArquivo;" ? linhas.at(linhas.size() - 2) : "";
  };

  // The check looks for qrInstall.exe, and no file of that name exists yet.
  EXPECT_EQ(instala(false), "-Não foi possível iniciar o qrInstall: " + Pasta + "qrInstall.exe não encontrado;");

  ProgramaQueDorme(Pasta + "qrInstall", "1.0.0.0");
  {
    // qrInstall runs only within this block. When the block ends, the destructor kills and reaps
    // it.
    Processo emExecucao(Pasta + "qrInstall");
    for (int i = 0; i < 50 && !ExecutavelEstaAberto("qrInstall.exe"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(instala(false), "-qrInstall já em execução;");
  }

  // Replaces the sleeping copy with the recording script once that copy is gone.
  InstaladorQueAnota(Pasta + "qrInstall");
  EXPECT_EQ(instala(true), "-Executa: qrInstall;");
  // One argument, -2, and finalizar was true.
  EXPECT_EQ(ArgumentosDoInstalador(Pasta), "-2\n");
  // Nothing was swapped by this program itself.
  EXPECT_EQ(VersaoArquivo(Pasta + "TirselSvcBackup"), "1.0.0.0");
  EXPECT_EQ(VersaoArquivo(Trabalho + "TirselSvcBackup.exe"), "2.0.0.0");
}

// The sweep on a computer that is not the central one: an executable is installed when
// it is newer than the installed one and its version is the one registered.
class ArquivoVarreduraTest : public SessionFixture {};

TEST_F(ArquivoVarreduraTest, InstallsWhatIsReadyAndTheRunningProgramLast) {
  const std::string pasta = Program.Path();
  const std::string trabalho = PastaExecTempDownload();
  fs::create_directories(trabalho);
  InstaladorQueAnota(pasta + "qrInstall");
  for (const char* nome : {"qrMain.exe", "qrUpdate.exe", "TirselSvcArquivo", "TirselSvcRegistro", "TirselSvcBackup"})
    Versionado(pasta + nome, "1.0.0.0");
  ZipVersionado(trabalho + "qrUpdate.zip", {{"qrUpdate.exe", "2.0.0.0"}});
  for (const char* nome : {"qrMain.exe", "TirselSvcArquivo.exe", "TirselSvcBackup.exe", "TirselSvcRegistro.exe"})
    Versionado(trabalho + nome, "2.0.0.0");
  Dados.Run(
      "INSERT INTO SISTEMA_ARQUIVOS (ARQUIVO, VERSAO) VALUES ('qrMain.exe', '2.0.0.0');"
      "INSERT INTO SISTEMA_ARQUIVOS (ARQUIVO, VERSAO) VALUES ('TirselSvcArquivo.exe', '1000');"
      "INSERT INTO SISTEMA_ARQUIVOS (ARQUIVO, VERSAO) VALUES ('TirselSvcBackup.exe', '2000');"
      "INSERT INTO SISTEMA_ARQUIVOS (ARQUIVO, VERSAO) VALUES ('TirselSvcRegistro.exe', '2000');");
  // The sweep runs on a computer that is not the central one.
  Session.Equipamento().EquiptoPC.Servidor = false;

  const std::size_t marca = Log().size();
  TDataArquivo data(nullptr, &Session);
  ASSERT_TRUE(data.ComandoVerificaInstalacaoArquivos()) << Log();

  // The predicate accepts every line, so all log lines after the mark are kept.
  const Lines linhas = OwnLogLines(Log(), marca, [](const std::string&) { return true; });
  Lines instalados;
  // The line after each installation's opening line names its file, which gives the order of
  // installs.
  for (std::size_t i = 0; i + 1 < linhas.size(); ++i)
    if (linhas[i] == "DataArquivo.ComandoExecutaInstalacaoArquivo:") instalados.push_back(linhas[i + 1]);
  EXPECT_EQ(instalados, (Lines{"-FArquivo = qrUpdate.zip;", "-FArquivo = qrMain.exe;",
                               "-FArquivo = TirselSvcRegistro.exe;", "-FArquivo = TirselSvcBackup.exe;"}))
      << testing::PrintToString(linhas);
  // TirselSvcArquivo's registered 1000 differs from the 2000 downloaded, so the sweep goes on to
  // the next file without installing it.
  const Lines naoRegistrado = {"-Arquivo = TirselSvcArquivo.exe;", "-Versão execução = 1000;",
                               "-Versão download = 2000;", "-Versão registro = 1000;",
                               "-Arquivo = TirselSvcBackup.exe;"};
  EXPECT_NE(std::search(linhas.begin(), linhas.end(), naoRegistrado.begin(), naoRegistrado.end()), linhas.end());

  for (const char* nome : {"qrMain.exe", "qrUpdate.exe", "TirselSvcRegistro"})
    EXPECT_EQ(VersaoArquivo(pasta + nome), "2.0.0.0") << nome;
  EXPECT_EQ(VersaoArquivo(pasta + "TirselSvcArquivo"), "1.0.0.0");
  // The running program is not swapped in place. It is handed to the installer, which is started
  // with -2.
  EXPECT_EQ(VersaoArquivo(pasta + "TirselSvcBackup"), "1.0.0.0");  // left to the installer
  EXPECT_EQ(ArgumentosDoInstalador(pasta), "-2\n");
}

}  // namespace
