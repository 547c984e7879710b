#include "platform/ServiceManager.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "common/AtomicFile.h"
#include "platform/ProcessRunner.h"

namespace fs = std::filesystem;

namespace {

const std::string UnitFolder = "/etc/systemd/system/";
const std::string UnitName = std::string(ServiceName) + ".service";

// systemd reads "%" as the start of a specifier and, inside double quotes, "\" as the
// start of an escape; the quotes keep a path with blanks one word.
std::string QuotedExecutable(const std::string& path) {
  std::string text = "\"";
  for (char c : path) {
    if (c == '%') text += "%%";
    else if (c == '\\' || c == '"') text += std::string("\\") + c;
    else text += c;
  }
  return text + "\"";
}

// A temporary file beside the target, synced and renamed over it, the folder synced: the
// unit is whole or absent, never half written, also across a crash.
bool WriteWhole(const std::string& path, const std::string& text, std::string& error) {
  AtomicFile file;
  Result written = file.Create(path, 0644);
  if (written) written = file.Write(text);
  if (written) written = file.Commit(OnExisting::Replace);
  if (!written) error = written.Message();
  return static_cast<bool>(written);
}

bool Systemctl(const std::vector<std::string>& arguments, std::string& error) {
  const ProcessResult result = RunProcess({"systemctl", arguments, {}, false});
  if (result.Succeeded()) return true;
  std::string command = "systemctl";
  for (const std::string& argument : arguments) command += " " + argument;
  error = command + ": " + (result.Started ? result.StdErrTail : result.Error);
  while (!error.empty() && (error.back() == '\n' || error.back() == '\r')) error.pop_back();
  return false;
}

bool HasControlCharacter(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

}  // namespace

std::string SystemdUnitText(const std::string& executable) {
  // KillMode=mixed sends the stop request to the service alone, so a dump that is running
  // (gbak, a child) finishes with its tick; only what is left after TimeoutStopSec is
  // killed. Two hours cover the dump of a shop's database many times over and still let
  // a shutdown end if a child hangs.
  return "[Unit]\n"
         "Description=" + std::string(ServiceDisplayName) + "\n"
         "\n"
         "[Service]\n"
         "Type=notify\n"
         "ExecStart=" + QuotedExecutable(executable) + "\n"
         "Restart=on-failure\n"
         "KillMode=mixed\n"
         "TimeoutStopSec=2h\n"
         "# Pause: systemctl kill --kill-whom=main -s SIGUSR1 " + ServiceName + " (or the executable with -PAUSE)\n"
         "# Continue: systemctl kill --kill-whom=main -s SIGUSR2 " + ServiceName + " (or the executable with -CONTINUE)\n"
         "\n"
         "[Install]\n"
         "WantedBy=multi-user.target\n";
}

TSystemdUnit::TSystemdUnit(std::string root) : FRoot(std::move(root)) {
  while (!FRoot.empty() && FRoot.back() == '/') FRoot.pop_back();
}

std::string TSystemdUnit::UnitPath() const { return FRoot + UnitFolder + UnitName; }
std::string TSystemdUnit::WantsPath() const { return FRoot + UnitFolder + "multi-user.target.wants/" + UnitName; }

bool TSystemdUnit::Install(const std::string& executable, std::string& error) const {
  // A line break in the path would end ExecStart and start a line of its own in the unit.
  if (executable.empty() || executable.front() != '/' || HasControlCharacter(executable)) {
    error = "Caminho do executável inválido para o serviço: " + executable;
    return false;
  }
  std::error_code ec;
  fs::create_directories(fs::path(UnitPath()).parent_path(), ec);
  if (!WriteWhole(UnitPath(), SystemdUnitText(executable), error)) return false;
  if (RealSystem()) return Systemctl({"daemon-reload"}, error) && Systemctl({"enable", UnitName}, error);

  // What "systemctl enable" makes: a link in the target's wants folder, named after the
  // unit, pointing at the unit as seen from the root.
  fs::create_directories(fs::path(WantsPath()).parent_path(), ec);
  fs::remove(WantsPath(), ec);
  fs::create_symlink(UnitFolder + UnitName, WantsPath(), ec);
  if (ec) {
    error = "Não foi possível habilitar " + WantsPath() + ": " + ec.message();
    return false;
  }
  return true;
}

bool TSystemdUnit::Uninstall(std::string& error) const {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(UnitPath()))) {
    error = "O serviço " + std::string(ServiceName) + " não está instalado (" + UnitPath() + ")";
    return false;
  }
  if (RealSystem()) {
    if (!Systemctl({"disable", UnitName}, error)) return false;
  } else {
    fs::remove(WantsPath(), ec);
    if (ec) {
      error = "Não foi possível desabilitar " + WantsPath() + ": " + ec.message();
      return false;
    }
  }
  if (!fs::remove(UnitPath(), ec) || ec) {
    error = "Não foi possível remover " + UnitPath() + ": " + ec.message();
    return false;
  }
  return !RealSystem() || Systemctl({"daemon-reload"}, error);
}
