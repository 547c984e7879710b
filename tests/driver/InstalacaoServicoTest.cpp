// The backup service's own file updated through the task driver on a demo install tree,
// with systemd's part played by the stand-in systemctl (tools/systemctlstub): the service
// runs the installed file (a sleeping program of version 1.0.0.0) and its unit is active;
// 2.0.0.0 waits in the download folder and its install row is queued by the day's check.
// Whatever the install's outcome, the service must run afterwards.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/Versao.h"
#include "support/ArquivoVersionado.h"
#include "support/ServiceRun.h"
#include "support/SystemctlStub.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

const std::string Unidade = "TirselBackup";
const std::string Momento = "2025-03-10 09:00:00";

std::string Inode(const std::string& caminho) {
  struct stat st {};
  return ::stat(caminho.c_str(), &st) == 0 ? std::to_string(st.st_ino) : std::string();
}

// A file made immutable for the object's life: as root, the one way to have its name
// refuse a replacement. False when the file system does not allow it.
class ArquivoImutavel {
 public:
  explicit ArquivoImutavel(const std::string& caminho) : FFd(::open(caminho.c_str(), O_RDONLY | O_CLOEXEC)) {
    FAtivo = Marca(true);
  }
  ~ArquivoImutavel() {
    if (FAtivo) Marca(false);
    if (FFd >= 0) ::close(FFd);
  }
  ArquivoImutavel(const ArquivoImutavel&) = delete;
  ArquivoImutavel& operator=(const ArquivoImutavel&) = delete;
  bool Ativo() const { return FAtivo; }

 private:
  bool Marca(bool imutavel) {
    int flags = 0;
    if (FFd < 0 || ::ioctl(FFd, FS_IOC_GETFLAGS, &flags) != 0) return false;
    flags = imutavel ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    return ::ioctl(FFd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  int FFd;
  bool FAtivo = false;
};

class InstalacaoServicoTest : public ServiceRun {
 protected:
  void SetUp() override {
    // The installed service: a copy of sleep carrying its version, run as systemd would.
    fs::copy_file("/bin/sleep", Tree.Executavel, fs::copy_options::overwrite_existing);
    std::ofstream(Tree.Executavel, std::ios::binary | std::ios::app) << MarcadorVersao("1.0.0.0");
    fs::permissions(Tree.Executavel, fs::perms(0755));
    char* argv[] = {const_cast<char*>(Tree.Executavel.c_str()), const_cast<char*>("600"), nullptr};
    ASSERT_EQ(posix_spawn(&FServico, Tree.Executavel.c_str(), nullptr, nullptr, argv, environ), 0);
    Systemctl.Ativa(Unidade);
    Systemctl.Processo(Unidade, FServico, Tree.Executavel);
    InodeAnterior = Inode(Tree.Executavel);

    fs::create_directories(Tree.PastaPrograma + "Temp/Download");
    Versionado(Baixado(), "2.0.0.0");
    InodeNovo = Inode(Baixado());
    ASSERT_EQ(RunTarefa(Momento, "-VERIFICA=Arquivo").ExitCode, 0) << LogTarefa("20250310");
    const Rows linhas = Query(
        "SELECT agd.ID_AGENDAMENTO FROM TAREFA_AGENDAMENTO agd JOIN TAREFA_AGENDAMENTO_PARAMETRO prm ON "
        "prm.ID_AGENDAMENTO = agd.ID_AGENDAMENTO AND prm.NOME = 'ARQUIVO' WHERE agd.COMANDO = 'cmdArquivoInstalar' "
        "AND prm.VSTRING = 'TirselSvcBackup.exe'");
    ASSERT_EQ(linhas.size(), 1u);
    Id = linhas[0][0];
  }
  void TearDown() override {
    if (FServico > 0) {
      ::kill(FServico, SIGKILL);
      ::waitpid(FServico, nullptr, 0);
    }
  }

  std::string Baixado() const { return Tree.PastaPrograma + "Temp/Download/TirselSvcBackup.exe"; }
  // The install row run by the driver: its exit status.
  int Instala() {
    const ProcessResult execucao = RunTarefa(Momento, "-EXECUTA=" + Id);
    return execucao.ExitCode;
  }
  // The stand-in's stops and starts, in order (its is-active questions left out).
  Lines ParadasEInicios() const {
    Lines linhas;
    for (const std::string& linha : Systemctl.Chamadas())
      if (linha.rfind("stop ", 0) == 0 || linha.rfind("start ", 0) == 0) linhas.push_back(linha);
    return linhas;
  }
  std::string Executado() const {
    return Query("SELECT EXECUCAO FROM TAREFA_AGENDAMENTO WHERE ID_AGENDAMENTO = " + Id).at(0).at(0);
  }
  bool ServicoRodando() {
    return FServico > 0 && ::waitpid(FServico, nullptr, WNOHANG) == 0;
  }
  void ExpectLinha(const std::string& linha) const {
    EXPECT_NE(LogTarefa("20250310").find(": " + linha + "\r\n"), std::string::npos) << linha << "\n"
                                                                                       << LogTarefa("20250310");
  }

  SystemctlStub Systemctl;
  std::string Id, InodeAnterior, InodeNovo;

 private:
  pid_t FServico = 0;
};

TEST_F(InstalacaoServicoTest, WithNoNewFileTheServiceIsNeverStopped) {
  fs::remove(Baixado());

  EXPECT_EQ(Instala(), 1);

  EXPECT_EQ(ParadasEInicios(), Lines{}) << testing::PrintToString(Systemctl.Chamadas());
  EXPECT_TRUE(ServicoRodando());
  EXPECT_TRUE(Systemctl.EstaAtiva(Unidade));
  ExpectLinha("-Não foi possível instalar: " + Baixado() + " não encontrado;");
  EXPECT_EQ(Executado(), "") << "the row stays pending";
  EXPECT_EQ(VersaoArquivo(Tree.Executavel), "1.0.0.0");
}

TEST_F(InstalacaoServicoTest, ANewerFileIsSwappedBetweenTheServicesStopAndItsStart) {
  EXPECT_EQ(Instala(), 0) << LogTarefa("20250310");

  EXPECT_EQ(ParadasEInicios(), (Lines{"stop " + Unidade + "\tinode=" + InodeAnterior,
                                      "start " + Unidade + "\tinode=" + InodeNovo}))
      << testing::PrintToString(Systemctl.Chamadas());
  EXPECT_FALSE(ServicoRodando()) << "the old file's process was stopped";
  EXPECT_TRUE(Systemctl.EstaAtiva(Unidade));
  ExpectLinha("-Serviço " + Unidade + " iniciado;");
  EXPECT_NE(Executado(), "");
  EXPECT_EQ(VersaoArquivo(Tree.Executavel), "2.0.0.0");
  EXPECT_EQ(VersaoArquivo(Tree.PastaPrograma + "Temp/Download/TirselSvcBackup.old"), "1.0.0.0");
}

TEST_F(InstalacaoServicoTest, ASwapThatFailsStillStartsTheServiceAgainOnTheOldFile) {
  const ArquivoImutavel imutavel(Tree.Executavel);
  if (!imutavel.Ativo()) GTEST_SKIP() << "the file system cannot make " << Tree.Executavel << " immutable";

  EXPECT_EQ(Instala(), 1);

  EXPECT_EQ(ParadasEInicios(), (Lines{"stop " + Unidade + "\tinode=" + InodeAnterior,
                                      "start " + Unidade + "\tinode=" + InodeAnterior}))
      << testing::PrintToString(Systemctl.Chamadas());
  EXPECT_TRUE(Systemctl.EstaAtiva(Unidade));
  ExpectLinha("-Arquivo não instalado;");
  ExpectLinha("-Serviço " + Unidade + " iniciado;");
  EXPECT_EQ(Executado(), "");
  EXPECT_EQ(VersaoArquivo(Tree.Executavel), "1.0.0.0");
}

}  // namespace
