#include "support/PythonStub.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

// The schema folder sits at the top of the source tree, beside tools/.
PythonStub::PythonStub(const std::string& script, std::vector<std::string> arguments)
    : FScript(std::string(TIRSEL_SCHEMA_DIR) + "/../tools/" + script), FArguments(std::move(arguments)) {
  Start();
}

PythonStub::~PythonStub() { Stop(); }

void PythonStub::Start() {
  const std::string portFile = Dir() + "port";
  std::remove(portFile.c_str());
  std::vector<std::string> texts = {"python3",  FScript, "--dir",      Dir(), "--port", std::to_string(FPort),
                                    "--port-file", portFile};
  texts.insert(texts.end(), FArguments.begin(), FArguments.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  FPid = fork();
  if (FPid == 0) {
    execv("/usr/bin/python3", argv.data());
    _exit(127);
  }
  for (int i = 0; i < 200; ++i) {
    std::ifstream in(portFile);
    int value = 0;
    if (in >> value && value > 0) {
      FPort = value;
      return;
    }
    int status = 0;
    if (waitpid(FPid, &status, WNOHANG) == FPid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  FPid = -1;
}

void PythonStub::Stop() {
  if (FPid <= 0) return;
  kill(FPid, SIGTERM);
  int status = 0;
  waitpid(FPid, &status, 0);
  FPid = -1;
}

std::vector<nlohmann::json> PythonStub::Recorded() const {
  std::vector<nlohmann::json> requests;
  std::ifstream in(Dir() + "requests.jsonl");
  for (std::string line; std::getline(in, line);) requests.push_back(nlohmann::json::parse(line));
  return requests;
}

void PythonStub::WriteControl(const std::string& json) const {
  const std::string path = Dir() + "control.json";
  {
    std::ofstream out(path + ".tmp");
    out << json;
  }
  std::rename((path + ".tmp").c_str(), path.c_str());
}
