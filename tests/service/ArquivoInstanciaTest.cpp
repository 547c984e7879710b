/*
 * Tests where the service puts its single-instance pid file and how it reads its unit.
 * ArquivoInstancia gives the runtime folder's TirselSvcBackup.pid only when two things hold. The
 * first unit file that exists must run an executable in this program folder, directly or through a
 * link. The runtime path must also be an existing directory. In every other case shown, the file
 * stays in the program folder. TInstanceFile then locks the chosen path, so only a second holder
 * of the same path is refused.
 */
#include "service/ArquivoInstancia.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ControlSignals.h"
#include "platform/ServiceManager.h"
#include "runtime/Folders.h"
#include "support/ProgramFolder.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// The unit as -INSTALL and the package write it, for the executable, under a root of its own.
std::string Unidade(const TempFolder& raiz, const std::string& nome, const std::string& executavel) {
  // Writes the unit text for the executable under the root folder and returns its path, so each
  // case names its own unit file.
  WriteFileText(raiz.Path() + nome, SystemdUnitText(executavel));
  return raiz.Path() + nome;
}

// A packaged service holding /run/TirselBackup once refused every -ONCE on the machine:
// only the unit's own program folder meets it there.
TEST(ArquivoInstancia, OnlyTheUnitsOwnProgramFolderKeepsItsFileInTheRuntimeFolder) {
  ProgramFolder program;
  TempFolder runtime, raiz;
  const std::string propria = Unidade(raiz, "propria.service", program.Path() + "TirselSvcBackup");
  const std::string outra = Unidade(raiz, "outra.service", "/opt/tirsel/Servico/TirselSvcBackup");
  fs::create_directories(raiz.Path() + "link");
  // Path() ends in a slash, so parent_path() only drops that slash and link/Servico points at the
  // program folder itself, which the unit then names by another path.
  fs::create_directory_symlink(fs::path(program.Path()).parent_path(), raiz.Path() + "link/Servico");
  const std::string porLink = Unidade(raiz, "link.service", raiz.Path() + "link/Servico/TirselSvcBackup");
  // The runtime folder without its final slash, showing the match does not depend on it.
  const std::string semBarra = runtime.Path().substr(0, runtime.Path().size() - 1);
  WriteFileText(runtime.Path() + "arquivo", "");
  const std::string noRuntime = runtime.Path() + "TirselSvcBackup.pid";
  const std::string noPrograma = program.Path() + "TirselSvcBackup.pid";
  struct Caso {
    const char* quando;
    std::string pastaRuntime;
    std::vector<std::string> unidades;
    std::string esperado;
  };
  const std::vector<Caso> casos = {
      {"no unit installed", runtime.Path(), {raiz.Path() + "ausente.service"}, noPrograma},
      {"the unit runs another folder", runtime.Path(), {outra}, noPrograma},
      {"the unit runs this folder", runtime.Path(), {propria}, noRuntime},
      {"the same without a trailing /", semBarra, {propria}, noRuntime},
      {"the unit names this folder through a link", runtime.Path(), {porLink}, noRuntime},
      {"the first unit file found counts", runtime.Path(), {raiz.Path() + "ausente.service", outra, propria}, noPrograma},
      {"no runtime folder", runtime.Path() + "ausente", {propria}, noPrograma},
      {"the runtime path is a file", runtime.Path() + "arquivo", {propria}, noPrograma},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.quando);
    EXPECT_EQ(ArquivoInstancia(c.pastaRuntime, c.unidades), c.esperado);
  }
}

// Without the variable the default folder is used. In a colon-separated list, the entry whose last
// part is TirselBackup is chosen even when it is neither first nor under /run. A list with no such
// entry falls back to the default.
TEST(ArquivoInstancia, TheRuntimeFolderIsTheUnitsEntryOfRuntimeDirectory) {
  {
    ScopedEnv semAmbiente("RUNTIME_DIRECTORY", std::nullopt);
    EXPECT_EQ(PastaRuntimeDaUnidade(), "/run/TirselBackup");
  }
  ScopedEnv ambiente("RUNTIME_DIRECTORY", "/run/Outra:/tmp/x/TirselBackup");
  EXPECT_EQ(PastaRuntimeDaUnidade(), "/tmp/x/TirselBackup");
  ScopedEnv outra("RUNTIME_DIRECTORY", "/run/Outra");
  EXPECT_EQ(PastaRuntimeDaUnidade(), "/run/TirselBackup");
}

TEST(ArquivoInstancia, TheUnitsExecutableIsReadBackAsTheUnitWroteIt) {
  TempFolder raiz;
  for (const std::string& executavel : {std::string("/opt/tirsel/Servico/TirselSvcBackup"),
                                       std::string("/srv/100% \"loja\"\\a b/TirselSvcBackup")}) {
    SCOPED_TRACE(executavel);
    EXPECT_EQ(ExecutavelDaUnidade(Unidade(raiz, "u.service", executavel)), executavel);
  }
  // A unit file that does not exist gives an empty executable.
  EXPECT_EQ(ExecutavelDaUnidade(raiz.Path() + "ausente.service"), "");
}

// Two trees on one machine, with the unit's runtime folder present and the unit running
// a third: neither holds the other back, while a second instance of one tree is refused.
TEST(ArquivoInstancia, TwoProgramFoldersDoNotBlockEachOther) {
  ProgramFolder um;
  TempFolder outra, runtime, raiz;
  const std::vector<std::string> unidade = {Unidade(raiz, "u.service", "/opt/tirsel/Servico/TirselSvcBackup")};
  // The unit runs neither tree, so each call gives the pid file in the folder of the executable
  // set at that moment.
  const std::string primeiro = ArquivoInstancia(runtime.Path(), unidade);
  DefineExecutavel(outra.Path() + "TirselSvcBackup");
  const std::string segundo = ArquivoInstancia(runtime.Path(), unidade);
  // Points the executable back at um's folder so later code does not see the other tree.
  DefineExecutavel(um.Path() + "TirselSvcBackup");

  std::string erro;
  TInstanceFile a(primeiro), b(segundo), deNovo(primeiro);
  EXPECT_TRUE(a.Acquire(erro)) << erro;
  EXPECT_TRUE(b.Acquire(erro)) << erro;
  // A second holder of the same path is refused and the reason lands in erro.
  EXPECT_FALSE(deNovo.Acquire(erro));
  EXPECT_NE(erro.find("Outra instância já está em execução"), std::string::npos) << erro;
}

}  // namespace
