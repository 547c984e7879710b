#include "support/CloudStub.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// The schema folder sits at the top of the source tree, beside tools/.
std::string StubScript() { return std::string(TIRSEL_SCHEMA_DIR) + "/../tools/cloudstub/cloudstub.py"; }

}  // namespace

CloudStub::CloudStub(const std::string& user, const std::string& password) : FUser(user), FPassword(password) {
  Start();
}

CloudStub::~CloudStub() { Stop(); }

void CloudStub::Start() {
  const std::string portFile = Dir() + "port";
  std::remove(portFile.c_str());
  const std::string port = std::to_string(FPort);
  const std::string script = StubScript();
  FPid = fork();
  if (FPid == 0) {
    execl("/usr/bin/python3", "python3", script.c_str(), "--dir", Dir().c_str(), "--port", port.c_str(), "--port-file",
          portFile.c_str(), "--user", FUser.c_str(), "--password", FPassword.c_str(), static_cast<char*>(nullptr));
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

std::string CloudStub::JoinedDump(const std::string& cnpjDigits, const std::string& chain, int seconds) const {
  const std::string dump = ChainFolder(cnpjDigits, chain) + "DADOS.FBK";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!std::filesystem::exists(dump)) {
    if (std::chrono::steady_clock::now() >= end) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return dump;
}

void CloudStub::Stop() {
  if (FPid <= 0) return;
  kill(FPid, SIGTERM);
  int status = 0;
  waitpid(FPid, &status, 0);
  FPid = -1;
}

void CloudStub::Fail(const std::string& mode, int times, int part) const {
  std::ostringstream json;
  json << "{\"mode\": \"" << mode << "\"";
  if (times >= 0) json << ", \"times\": " << times;
  if (part >= 0) json << ", \"part\": " << part;
  json << "}";
  WriteControl(json.str());
}

void CloudStub::ReadSlowly(long bytesPerSecond, int times) const {
  WriteControl("{\"mode\": \"slow\", \"rate\": " + std::to_string(bytesPerSecond) +
               ", \"times\": " + std::to_string(times) + "}");
}

void CloudStub::WriteControl(const std::string& json) const {
  const std::string path = Dir() + "control.json";
  {
    std::ofstream out(path + ".tmp");
    out << json;
  }
  std::rename((path + ".tmp").c_str(), path.c_str());
}

std::vector<std::string> CloudStub::Requests() const {
  std::vector<std::string> lines;
  std::ifstream in(Dir() + "requests.jsonl");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
