#include "platform/ServiceManager.h"

#include <grp.h>
#include <pwd.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "common/AtomicFile.h"
#include "platform/ProcessRunner.h"

namespace fs = std::filesystem;

namespace {

const std::string UnitFolder = "/etc/systemd/system/";
const std::string UnitName = std::string(ServiceName) + ".service";
// Where the server computer's databases live; gbak -se writes a dump there and the
// service moves it out.
const std::string FirebirdData = "/var/lib/firebird/3.0/data";
const std::string OperatorReadme = "/usr/share/doc/tirsel-backup/README.operador.md";

// systemd reads "%" as the start of a specifier and, inside double quotes, "\" as the
// start of an escape; the quotes keep a path with blanks one word.
std::string Quoted(const std::string& path) {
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

bool Under(const fs::path& path, const char* folder) {
  const std::string text = path.string();
  const std::size_t size = std::char_traits<char>::length(folder);
  return text.compare(0, size, folder) == 0 && (text.size() == size || text[size] == '/');
}

// ProtectHome=yes hides the home folders altogether, so a program kept in one (a tree
// unpacked by hand) gets them read-only instead and ReadWritePaths opens its folders.
std::string ProtectHome(const fs::path& programFolder, const fs::path& baseFolder) {
  for (const fs::path& folder : {programFolder, baseFolder})
    for (const char* home : {"/home", "/root", "/run/user"})
      if (Under(folder, home)) return "read-only";
  return "yes";
}

std::string AccountHint(const std::string& executable) {
  const fs::path folder = fs::path(executable).parent_path();
  const bool user = ::getpwnam(ServiceUser), group = ::getgrnam(FirebirdGroup);
  if (user && group) return {};
  return std::string("O ") + (user ? "grupo " + std::string(FirebirdGroup) : "usuário " + std::string(ServiceUser)) +
         " do serviço não existe; crie as contas com:\n"
         "  getent group " + FirebirdGroup + " || addgroup --system " + FirebirdGroup + "\n"
         "  adduser --system --group --home " + ServiceHome + " " + ServiceUser + "\n"
         "  adduser " + ServiceUser + " " + FirebirdGroup + "\n"
         "  chown -R " + ServiceUser + ": '" + folder.string() + "' '" + (folder.parent_path() / "Base").string() + "'\n"
         "e rode -INSTALL de novo (o pacote tirsel-backup faz isso sozinho)";
}

}  // namespace

std::string SystemdUnitText(const std::string& executable) {
  const fs::path programFolder = fs::path(executable).parent_path();
  const fs::path baseFolder = programFolder.parent_path() / "Base";
  // KillMode=mixed sends the stop request to the service alone, so a dump that is running
  // (gbak, a child) finishes with its tick; only what is left after TimeoutStopSec is
  // killed. Two hours cover the dump of a shop's database many times over and still let
  // a shutdown end if a child hangs.
  // The server is wanted and waited for when this computer has one, and ignored when not.
  // The documents folder is named in the environment since the XDG lookup of a system
  // account finds none; StateDirectory makes it, the service user's own.
  // The system is read-only to the service but for the folders it writes: Config.ini, Log/
  // and Temp/ in its program folder, the schedule lock and restores in Base/, archives in
  // its home, dumps of a served database in Firebird's folder (when there is one: "-").
  return "[Unit]\n"
         "Description=" + std::string(ServiceDisplayName) + "\n"
         "Documentation=file://" + OperatorReadme + "\n"
         "After=network-online.target firebird3.0.service\n"
         "Wants=network-online.target firebird3.0.service\n"
         "\n"
         "[Service]\n"
         "Type=notify\n"
         "ExecStart=" + Quoted(executable) + "\n"
         "Restart=on-failure\n"
         "KillMode=mixed\n"
         "TimeoutStopSec=2h\n"
         "User=" + ServiceUser + "\n"
         "Group=" + ServiceUser + "\n"
         "SupplementaryGroups=" + FirebirdGroup + "\n"
         "Environment=XDG_DOCUMENTS_DIR=" + ServiceDocuments + "\n"
         "StateDirectory=tirsel tirsel/Documentos\n"
         "StateDirectoryMode=0750\n"
         "RuntimeDirectory=" + ServiceName + "\n"
         "UMask=0077\n"
         "LimitCORE=0\n"
         "NoNewPrivileges=yes\n"
         "PrivateTmp=yes\n"
         "ProtectSystem=strict\n"
         "ProtectHome=" + ProtectHome(programFolder, baseFolder) + "\n"
         "ReadWritePaths=" + Quoted(programFolder.string()) + " " + Quoted(baseFolder.string()) + " " + ServiceHome +
         " -" + FirebirdData + "\n"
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

// A root that is not there is a mistyped one: making it would bury the unit where no
// system looks.
bool TSystemdUnit::RootExists(std::string& error) const {
  std::error_code ec;
  if (RealSystem() || fs::is_directory(FRoot, ec)) return true;
  error = "A pasta raiz " + FRoot + " não existe";
  return false;
}

bool TSystemdUnit::Install(const std::string& executable, std::string& error) const {
  // A line break in the path would end ExecStart and start a line of its own in the unit.
  if (executable.empty() || executable.front() != '/' || HasControlCharacter(executable)) {
    error = "Caminho do executável inválido para o serviço: " + executable;
    return false;
  }
  if (!RootExists(error)) return false;
  // A unit whose user or group is missing would fail at every start (status 217/USER,
  // 216/GROUP); under a root the accounts are the image's, not this system's.
  if (RealSystem()) {
    error = AccountHint(executable);
    if (!error.empty()) return false;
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
  if (!RootExists(error)) return false;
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
