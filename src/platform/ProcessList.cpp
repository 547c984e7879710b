#include "platform/ProcessList.h"

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "platform/MachineIdentity.h"
#include "platform/ProcessRunner.h"
#include "runtime/Log.h"

namespace fs = std::filesystem;

namespace {

std::string UpperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// The kernel cuts a process's command name to 15 bytes.
constexpr std::size_t CommLength = 15;

// The executable's file name of a process; its command name when the executable link
// cannot be read (another user's process seen without privileges). Kernel threads have
// neither link nor program and give empty text.
std::string ProcessName(const fs::path& folder, bool& fromComm) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink(folder / "exe", ec);
  fromComm = static_cast<bool>(ec);
  if (!fromComm) {
    std::string name = exe.filename().string();
    const std::string deleted = " (deleted)";  // replaced on disk while running
    if (name.size() > deleted.size() && name.compare(name.size() - deleted.size(), deleted.size(), deleted) == 0)
      name.resize(name.size() - deleted.size());
    return name;
  }
  if (ec != std::errc::permission_denied) return {};
  std::ifstream in(folder / "comm");
  std::string comm;
  std::getline(in, comm);
  return comm;
}

bool SameName(const std::string& processName, bool fromComm, const std::string& wanted) {
  if (processName.empty() || wanted.empty()) return false;
  const std::string upper = UpperCase(processName);
  return fromComm ? upper == wanted.substr(0, CommLength) : upper == wanted;
}

bool IsLocalComputer(const std::string& computador) {
  const std::string upper = UpperCase(computador);
  return upper.empty() || upper == "." || upper == "LOCALHOST" || upper == UpperCase(NomeMaquina());
}

// Calls visit for every running process whose executable has that file name, with or
// without ".exe", until it returns false. fromComm says the name was the command name.
template <typename Visit>
void ForEachProcessNamed(const std::string& nome, Visit visit) {
  std::string wanted = UpperCase(fs::path(nome).filename().string());
  std::string withoutExe;
  if (wanted.size() > 4 && wanted.compare(wanted.size() - 4, 4, ".EXE") == 0)
    withoutExe = wanted.substr(0, wanted.size() - 4);

  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](unsigned char c) { return std::isdigit(c); }))
      continue;
    bool fromComm = false;
    const std::string name = ProcessName(entry.path(), fromComm);
    if (SameName(name, fromComm, wanted) || SameName(name, fromComm, withoutExe))
      if (!visit(static_cast<pid_t>(std::stol(pid)), fromComm)) return;
  }
}

}  // namespace

bool ExecutavelEstaAberto(const std::string& nome) {
  bool found = false;
  ForEachProcessNamed(nome, [&](pid_t, bool) {
    found = true;
    return false;
  });
  return found;
}

int EncerraExecutavel(const std::string& nome) {
  int signalled = 0;
  const pid_t self = ::getpid();
  ForEachProcessNamed(nome, [&](pid_t pid, bool fromComm) {
    if (pid != self && !fromComm && ::kill(pid, SIGTERM) == 0) ++signalled;
    return true;
  });
  return signalled;
}

namespace {

// systemctl's complaint without its trailing line break, or why it could not be run.
std::string SystemctlReason(const ProcessResult& result) {
  std::string reason = result.Started ? result.StdErrTail : result.Error;
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
  return reason;
}

}  // namespace

void ServiceStop(const std::string& computador, const std::string& servico) {
  if (!IsLocalComputer(computador)) {
    AdicionaLog("-Não é possível parar o serviço " + servico + " no computador " + computador + ";");
    return;
  }
  const ProcessResult result = RunProcess({"systemctl", {"stop", servico}, {}, false});
  if (!result.Succeeded())
    AdicionaLog("-Não foi possível parar o serviço " + servico + ": " + SystemctlReason(result) + ";");
}

bool ServiceStart(const std::string& computador, const std::string& servico) {
  if (!IsLocalComputer(computador)) {
    AdicionaLog("-Não é possível iniciar o serviço " + servico + " no computador " + computador + ";");
    return false;
  }
  const ProcessResult result = RunProcess({"systemctl", {"start", servico}, {}, false});
  if (result.Succeeded()) return true;
  AdicionaLog("-Não foi possível iniciar o serviço " + servico + ": " + SystemctlReason(result) + ";");
  return false;
}

bool ServiceIsActive(const std::string& servico) {
  return RunProcess({"systemctl", {"is-active", "--quiet", servico}, {}, false}).Succeeded();
}
