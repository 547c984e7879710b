/*
 * Starts a Python stub server as a child process with port 0 and waits for it to write its port
 * into dir's port file. It polls up to 200 times, 50 ms apart, about 10 seconds in all. The
 * destructor sends SIGTERM and reaps the child. dir must end with a slash.
 */
#include "StubProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace bench {

StubProcess::StubProcess(const std::string& script, const std::string& dir) {
  std::filesystem::create_directories(dir);
  const std::string portFile = dir + "port";
  // Removes a stale port file so a port from an earlier run is not read.
  std::filesystem::remove(portFile);
  FPid = fork();
  if (FPid == 0) {
    execl("/usr/bin/python3", "python3", script.c_str(), "--dir", dir.c_str(), "--port", "0", "--port-file",
          portFile.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int i = 0; i < 200 && FPort == 0; ++i) {
    std::ifstream in(portFile);
    if (!(in >> FPort)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (FPort == 0) throw std::runtime_error("the stub did not start (" + script + ")");
}

StubProcess::~StubProcess() {
  kill(FPid, SIGTERM);
  int status = 0;
  waitpid(FPid, &status, 0);
}

}  // namespace bench
