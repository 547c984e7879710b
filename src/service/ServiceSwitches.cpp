#include "service/ServiceSwitches.h"

#include <strings.h>

#include "platform/ControlSignals.h"
#include "platform/ServiceManager.h"
#include "runtime/Folders.h"

namespace {

bool Is(const std::string& word, const char* name) { return ::strcasecmp(word.c_str(), name) == 0; }

// Sets the flag the word names; false when it names none.
bool SetSwitch(TServiceSwitches& switches, const std::string& word) {
  struct Flag {
    const char* Name;
    bool TServiceSwitches::*Member;
  };
  static constexpr Flag Flags[] = {
      {"INSTALL", &TServiceSwitches::Install}, {"UNINSTALL", &TServiceSwitches::Uninstall},
      {"SILENT", &TServiceSwitches::Silent},   {"PAUSE", &TServiceSwitches::Pause},
      {"CONTINUE", &TServiceSwitches::Continue}, {"FOREGROUND", &TServiceSwitches::Foreground},
      {"ONCE", &TServiceSwitches::Once},
  };
  for (const Flag& flag : Flags)
    if (Is(word, flag.Name)) {
      switches.*flag.Member = true;
      return true;
    }
  const std::size_t equals = word.find('=');
  if (equals != std::string::npos && Is(word.substr(0, equals), "ROOT") && equals + 1 < word.size()) {
    switches.Root = word.substr(equals + 1);
    return true;
  }
  return false;
}

int Report(bool ok, const std::string& done, const std::string& error, const TServiceSwitches& switches,
           std::ostream& out, std::ostream& err) {
  if (!switches.Silent) {
    if (ok)
      out << done << "\n";
    else
      err << error << "\n";
  }
  return ok ? 0 : 1;
}

}  // namespace

TServiceSwitches ParseServiceSwitches(const std::vector<std::string>& arguments) {
  TServiceSwitches switches;
  for (const std::string& argument : arguments) {
    const bool marked = argument.size() > 1 && (argument[0] == '-' || argument[0] == '/');
    if (!marked || !SetSwitch(switches, argument.substr(1))) switches.Unknown.push_back(argument);
  }
  return switches;
}

TServiceSwitches ParseServiceSwitches(int argc, const char* const argv[]) {
  return ParseServiceSwitches(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}

std::string ArquivoInstancia() { return PastaExec() + NomeExecutavel() + ".pid"; }

std::optional<int> RunCommandSwitches(const TServiceSwitches& switches, const std::string& executable,
                                      const std::string& pidFile, std::ostream& out, std::ostream& err) {
  const TSystemdUnit unit(switches.Root);
  std::string error;
  if (switches.Install) {
    const bool ok = unit.Install(executable, error);
    return Report(ok, "Serviço " + std::string(ServiceName) + " instalado com sucesso (" + unit.UnitPath() + ")",
                  "Falha ao instalar o serviço " + std::string(ServiceName) + ": " + error, switches, out, err);
  }
  if (switches.Uninstall) {
    const bool ok = unit.Uninstall(error);
    return Report(ok, "Serviço " + std::string(ServiceName) + " desinstalado com sucesso",
                  "Falha ao desinstalar o serviço " + std::string(ServiceName) + ": " + error, switches, out, err);
  }
  if (switches.Pause || switches.Continue) {
    const TControlRequest request = switches.Pause ? TControlRequest::Pause : TControlRequest::Continue;
    const std::string what = switches.Pause ? "pausa" : "continuação";
    pid_t pid = 0;
    const bool ok = SendControlRequest(pidFile, request, pid, error);
    return Report(ok, "Pedido de " + what + " enviado ao processo " + std::to_string(pid),
                  "Falha ao pedir a " + what + ": " + error, switches, out, err);
  }
  return std::nullopt;
}
