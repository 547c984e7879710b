#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The command line of the service executable. A switch is a word after "-" or "/", in
// any letter case ("-install", "/INSTALL"); HELP and VERSION may also be written
// "--help", "--version", and HELP as "-h" or "/?". A switch that takes a value takes the
// next argument, whatever it starts with. Without one of the switches that do their work
// and end, the executable runs as the service under systemd; an argument that is no
// switch of this program ends it with a short usage and status 2, nothing started.
//
//   HELP          lists the switches
//   VERSION       prints "TirselSvcBackup <version>"
//   INSTALL       writes the systemd unit TirselBackup.service and enables it at boot
//   UNINSTALL     disables and removes that unit
//   SILENT        with any of the above: no messages on the terminal
//   ROOT=<dir>    with INSTALL or UNINSTALL: the unit goes under <dir>/etc/systemd/system/
//                 and systemctl is not called (an image being prepared, or a test)
//   PAUSE         asks the running instance to pause (it sends SIGUSR1)
//   CONTINUE      asks the paused instance to continue (it sends SIGUSR2)
//   PARAMETRO <nome>[=<valor>]
//                 prints a parameter of the database (CONFIG_PARAMETRO), or sets it first
//   PARAMETROS    lists every parameter, "nome = valor", sorted by name
//   EMAILTESTE <endereço>
//                 sends the mail account's test message to the address
//   STATUS        reports the last backup of each database, the rows ahead, today's
//                 failures, the cloud upload under way, the mail account and the log
//                 folder; status 1 when the last backup row of a database failed
//   JSON          with STATUS: the same as one JSON object
//   BACKUP        queues a backup of this computer for now; with no instance running,
//                 runs one tick at once as ONCE does
//   RESTAURA <arquivo> [DADOS|XML] [destino]
//                 queues the restore of a backup archive (.zip) or a dump (.fbk) for now,
//                 DADOS when no database is named; then as BACKUP. The destination is the
//                 next argument unless it starts with "-" or is a switch of this program
//                 after "/"
//   FOREGROUND    runs the service loop in this terminal, logging to it too
//   ONCE          runs one tick now and exits, with status 1 when the tick failed
struct TServiceSwitches {
  bool Help = false;
  bool Version = false;
  bool Install = false;
  bool Uninstall = false;
  bool Silent = false;
  bool Pause = false;
  bool Continue = false;
  bool Parametros = false;
  bool Foreground = false;
  bool Once = false;
  bool Status = false;
  bool Json = false;
  bool Backup = false;
  std::string Root;
  // The values of PARAMETRO and EMAILTESTE, when given.
  std::optional<std::string> Parametro;
  std::optional<std::string> EmailTeste;
  // RESTAURA's archive or dump as given, the database named after it ("DADOS", "XML" or
  // empty) and the destination (empty: the default one).
  std::optional<std::string> Restaura;
  std::string RestauraBanco;
  std::string RestauraDestino;
  // Arguments that are no switch of this program, as given, and a switch given without
  // its value: either makes the command line invalid.
  std::vector<std::string> Unknown;
  std::string MissingValue;

  bool Invalid() const { return !Unknown.empty() || !MissingValue.empty(); }
};

// arguments excludes the program name.
TServiceSwitches ParseServiceSwitches(const std::vector<std::string>& arguments);
TServiceSwitches ParseServiceSwitches(int argc, const char* const argv[]);

// The switches, one line each, as HELP prints them.
std::string TextoAjuda();

// Carries out the switches that do their work without the database and end the program:
// an invalid command line (usage on err, status 2), then HELP, VERSION, INSTALL,
// UNINSTALL, PAUSE, CONTINUE (the first present wins). Messages go to out, and failures
// to err, unless Silent. Returns the exit status (0 done, 1 failed, 2 invalid), or nothing
// when none of these switches was given and the caller is to go on.
// executable: the absolute path the unit starts; pidFile: where the running instance is
// found (see ControlSignals.h).
std::optional<int> RunCommandSwitches(const TServiceSwitches& switches, const std::string& executable,
                                      const std::string& pidFile, std::ostream& out, std::ostream& err);
