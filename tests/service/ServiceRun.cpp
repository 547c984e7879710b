/*
 * Builds a fresh demo install tree under the test's temporary folder, then lets each test run the
 * service binary under faketime at a chosen moment and read back the database and the daily log it
 * leaves. Run fixes the time zone, home and documents folders, so a moment such as "2024-05-15
 * 10:00:00" always lands in the same log day and paths. Query and Execute both work on the tree's
 * database file, the same one the service opens.
 */
#include "ServiceRun.h"

#include <filesystem>

#include "FirebirdDatabase.h"

ServiceRun::ServiceRun() {
  demo::InstallTreeOptions options;
  options.Binario = TIRSEL_SERVICE_BINARY;
  options.Arquivador = TIRSEL_RAR_BINARY;
  // Each test gets its own program folder and database file under its temporary path.
  Tree = demo::BuildInstallTree(Temp.Path() + "Tirsel/Mercatil", options);
  std::filesystem::create_directories(Documents());
}

ProcessResult ServiceRun::Run(const std::string& moment, const std::string& switchText) {
  ProcessRequest request;
  request.Program = "faketime";
  // faketime reads the moment first, then runs the binary with the switch as one argument.
  request.Arguments = {moment, Tree.Executavel, switchText};
  // A fixed zone keeps the fake moment on the same local day on any host, so the dated log name is
  // predictable.
  request.Environment = {{"TZ", "America/Sao_Paulo"},
                         {"HOME", Temp.Path() + "home"},
                         {"XDG_DOCUMENTS_DIR", Documents()},
                         // libfaketime is preloaded ahead of the sanitizer's runtime; its stat
                         // wrappers can crash at exit, and the monotonic clock needs no shift.
                         {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"},
                         {"NO_FAKE_STAT", "1"},
                         {"FAKETIME_DONT_FAKE_MONOTONIC", "1"}};
  request.CaptureStdOut = true;
  return RunProcess(request);
}

Rows ServiceRun::Query(const std::string& select) const { return demo::QueryRows(Tree.Dados(), select); }

void ServiceRun::Execute(const std::string& script) const { demo::RunScript(Tree.Dados(), script); }

std::string ServiceRun::Log(const std::string& day) const {
  // day is in YYYYMMDD form, for example "20240515".
  return ReadFileText(Tree.PastaPrograma + "Log/TirselSvcBackup" + day + ".log");
}
