#include "support/CentralStub.h"

#include <fstream>

CentralStub::CentralStub(const std::string& user, const std::string& password)
    : PythonStub("centralstub/centralstub.py", {"--user", user, "--password", password}) {}

std::vector<nlohmann::json> CentralStub::Requests() const {
  std::vector<nlohmann::json> requests;
  std::ifstream in(Dir() + "requests.jsonl");
  for (std::string line; std::getline(in, line);) requests.push_back(nlohmann::json::parse(line));
  return requests;
}
