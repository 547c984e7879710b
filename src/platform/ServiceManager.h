#pragma once

#include <string>

// The service's registration with systemd, in place of the Windows service manager: a
// unit named after the service, whose Description is the display name, enabled at boot.

inline constexpr const char* ServiceName = "TirselBackup";
inline constexpr const char* ServiceDisplayName = "Tirsel - Serviço de backup";
// The system account the service runs as, made by the Debian package (or by hand, see
// TSystemdUnit::Install), and its home: the archives go to the documents folder inside.
inline constexpr const char* ServiceUser = "tirsel";
inline constexpr const char* ServiceHome = "/var/lib/tirsel";
inline constexpr const char* ServiceDocuments = "/var/lib/tirsel/Documentos";
// The group that may open Firebird's files (Debian's firebird3.0-server makes it).
inline constexpr const char* FirebirdGroup = "firebird";

// The unit file's text for the executable (an absolute path), the one both -INSTALL and
// the Debian package install. Type=notify: the service reports READY=1 itself
// (SystemdNotify.h). It runs as ServiceUser in a read-only system where it may write only
// its program folder, the Base folder beside it, its home and Firebird's data folder.
// Paths are quoted and escaped as systemd reads them.
std::string SystemdUnitText(const std::string& executable);

// The unit file of the service under a root folder.
//
// An empty root is the running system: the unit goes to /etc/systemd/system/ and
// systemctl is run (daemon-reload, enable, disable). Any other root stands for "/" of a
// system that is not running (an image, a test): it must exist, the files are written
// under it, the boot link that "systemctl enable" would make is made by hand, and
// systemctl is never run.
class TSystemdUnit {
 public:
  explicit TSystemdUnit(std::string root = "");

  // <root>/etc/systemd/system/TirselBackup.service
  std::string UnitPath() const;
  // <root>/etc/systemd/system/multi-user.target.wants/TirselBackup.service
  std::string WantsPath() const;

  // Writes the unit whole (a reader never sees half a file; an installed unit is
  // replaced) and enables it; it does not start the service. False, with error set, when
  // a step failed; the unit file may then be in place without being enabled. Nothing is
  // written when the root does not exist, nor on the running system when ServiceUser or
  // FirebirdGroup does not exist (the error then says how to make them).
  bool Install(const std::string& executable, std::string& error) const;
  // Disables the unit and removes its file. False, with error set, when it was not
  // installed, the root does not exist or a step failed.
  bool Uninstall(std::string& error) const;

 private:
  bool RealSystem() const { return FRoot.empty(); }
  bool RootExists(std::string& error) const;
  std::string FRoot;
};
