#include "support/SystemctlStub.h"

#include <cstdlib>
#include <sstream>

namespace {

// The schema folder sits at the top of the source tree, beside tools/.
std::string PathComStandIn() {
  const char* atual = std::getenv("PATH");
  return std::string(TIRSEL_SCHEMA_DIR) + "/../tools/systemctlstub:" + (atual ? atual : "/usr/bin:/bin");
}

}  // namespace

SystemctlStub::SystemctlStub() : FPath("PATH", PathComStandIn()), FDir("SYSTEMCTL_STUB_DIR", FPasta.Path()) {}

void SystemctlStub::Ativa(const std::string& unidade) const {
  WriteFileText(FPasta.Path() + unidade + ".state", "active\n");
}

bool SystemctlStub::EstaAtiva(const std::string& unidade) const {
  return ReadFileText(FPasta.Path() + unidade + ".state") == "active\n";
}

void SystemctlStub::Processo(const std::string& unidade, pid_t pid, const std::string& executavel) const {
  WriteFileText(FPasta.Path() + unidade + ".pid", std::to_string(pid) + "\n");
  WriteFileText(FPasta.Path() + unidade + ".exec", executavel + "\n");
}

std::vector<std::string> SystemctlStub::Chamadas() const {
  std::istringstream texto(ReadFileText(FPasta.Path() + "calls.txt"));
  std::vector<std::string> linhas;
  for (std::string linha; std::getline(texto, linha);) linhas.push_back(linha);
  return linhas;
}
