#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "support/PythonStub.h"

// The stand-in of the maker's central server (tools/centralstub/centralstub.py) on a free
// port of 127.0.0.1 for one test: its events, their strict reading, and the answers the
// test chooses.
class CentralStub : public PythonStub {
 public:
  explicit CentralStub(const std::string& user = "Tirsel", const std::string& password = "Quavix4816");

  // Replaces the answer control (see the script's description), e.g.
  // {{"whatsapp", {"11987654321"}}} or {{"mode", "result-false"}, {"message", "..."}}.
  void Control(const nlohmann::json& control) const { WriteControl(control.dump()); }

  // One object per request received, in order: "event", "group", "status", "mode",
  // "user_agent", "params" (decoded; blobs in Base64), "directions".
  std::vector<nlohmann::json> Requests() const;
};
