#include "support/CentralStub.h"

CentralStub::CentralStub(const std::string& user, const std::string& password)
    : PythonStub("centralstub/centralstub.py", {"--user", user, "--password", password}) {}

std::vector<nlohmann::json> CentralStub::Requests() const {
  return Recorded();
}
