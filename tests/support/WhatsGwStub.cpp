#include "support/WhatsGwStub.h"

#include <nlohmann/json.hpp>

namespace {

std::string DecodeBase64(const std::string& text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    const auto value = alphabet.find(c);
    if (value == std::string::npos) continue;  // "=" padding
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return bytes;
}

}  // namespace

WhatsGwStub::WhatsGwStub() : PythonStub("whatsgwstub/whatsgwstub.py", {}) {}

void WhatsGwStub::Result(const std::string& result) const { WriteControl(nlohmann::json{{"result", result}}.dump()); }

void WhatsGwStub::FailIds(const std::vector<std::string>& ids) const {
  WriteControl(nlohmann::json{{"fail_ids", ids}}.dump());
}

void WhatsGwStub::Mode(const std::string& mode) const { WriteControl(nlohmann::json{{"mode", mode}}.dump()); }

std::vector<WhatsGwStub::Request> WhatsGwStub::Requests() const {
  std::vector<Request> requests;
  for (const nlohmann::json& entry : Recorded()) {
    Request request;
    request.Method = entry["method"].get<std::string>();
    request.Path = entry["path"].get<std::string>();
    for (const auto& [name, value] : entry["headers"].items()) request.Headers[name] = value.get<std::string>();
    request.Body = DecodeBase64(entry["body_base64"].get<std::string>());
    requests.push_back(std::move(request));
  }
  return requests;
}
