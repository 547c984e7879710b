#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The command line of the service executable. A switch is a word after "-" or "/", in
// any letter case ("-install", "/INSTALL"); without one of INSTALL, UNINSTALL, PAUSE,
// CONTINUE, FOREGROUND or ONCE the executable runs as the service under systemd.
//
//   INSTALL     writes the systemd unit TirselBackup.service and enables it at boot
//   UNINSTALL   disables and removes that unit
//   SILENT      with any of the above: no messages on the terminal
//   ROOT=<dir>  with INSTALL or UNINSTALL: the unit goes under <dir>/etc/systemd/system/
//               and systemctl is not called (an image being prepared, or a test)
//   PAUSE       asks the running instance to pause (it sends SIGUSR1)
//   CONTINUE    asks the paused instance to continue (it sends SIGUSR2)
//   FOREGROUND  runs the service loop in this terminal, logging to it too
//   ONCE        runs one tick now and exits, with status 1 when the tick failed
struct TServiceSwitches {
  bool Install = false;
  bool Uninstall = false;
  bool Silent = false;
  bool Pause = false;
  bool Continue = false;
  bool Foreground = false;
  bool Once = false;
  std::string Root;
  // Arguments that are no switch of this program, as given; they are ignored.
  std::vector<std::string> Unknown;
};

// arguments excludes the program name.
TServiceSwitches ParseServiceSwitches(const std::vector<std::string>& arguments);
TServiceSwitches ParseServiceSwitches(int argc, const char* const argv[]);

// The program folder's instance file, by which PAUSE and CONTINUE find the running
// instance: PastaExec() + NomeExecutavel() + ".pid" (ControlSignals.h).
std::string ArquivoInstancia();

// Carries out the switches that do their work and end the program: INSTALL, then
// UNINSTALL, then PAUSE, then CONTINUE (the first present wins). Messages go to out, and
// failures to err, unless Silent. Returns the exit status (0 done, 1 failed), or nothing
// when none of these switches was given and the caller is to run the loop.
// executable: the absolute path the unit starts; pidFile: where the running instance is
// found (see ControlSignals.h).
std::optional<int> RunCommandSwitches(const TServiceSwitches& switches, const std::string& executable,
                                      const std::string& pidFile, std::ostream& out, std::ostream& err);
