#pragma once

#include <optional>
#include <string>

// The gateway's answer envelope: {"result": "success" | "fail", "result_message": "..."}
// (further members vary by method and are not read).
struct TWhatsGwResposta {
  std::string Result;
  std::optional<std::string> ResultMessage;  // when the answer carries it as a string
};

// Reads the answer; raises std::runtime_error when it is not a JSON object with a string
// member "result".
TWhatsGwResposta LeWhatsGwResposta(const std::string& resposta);

// The text with its ASCII letters upper-cased (other bytes, UTF-8 included, as they are).
std::string WhatsGwMaiusculas(const std::string& texto);

// Whether the result confirms the request: anything but "FAIL" in any letter case.
bool WhatsGwResultadoConfirmado(const std::string& result);
