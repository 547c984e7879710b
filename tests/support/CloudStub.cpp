#include "support/CloudStub.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

CloudStub::CloudStub(const std::string& user, const std::string& password)
    : PythonStub("cloudstub/cloudstub.py", {"--user", user, "--password", password}) {}

std::string CloudStub::JoinedDump(const std::string& cnpjDigits, const std::string& chain, int seconds) const {
  const std::string dump = ChainFolder(cnpjDigits, chain) + "DADOS.FBK";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!std::filesystem::exists(dump)) {
    if (std::chrono::steady_clock::now() >= end) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return dump;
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

std::vector<std::string> CloudStub::Requests() const {
  std::vector<std::string> lines;
  std::ifstream in(Dir() + "requests.jsonl");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
