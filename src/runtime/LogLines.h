#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/DateTime.h"

// The texts of the log's line kinds; every module builds its lines with these. An empty
// object leaves the method alone ("Method:", "Method;"), for lines with a fixed prefix.
std::string EntryLine(const std::string& object, const std::string& method);   // "Obj.Method:"
std::string ExitLine(const std::string& object, const std::string& method);    // "Obj.Method;"
std::string ResultLine(const std::string& object, const std::string& method,
                       const std::string& result);                             // "Obj.Method = OK;"
std::string ValueLine(const std::string& label, const std::string& value);     // "-Label = value;"
std::string StepLine(const std::string& verb, const std::string& phrase);      // "-Verb: phrase;"
std::string ErrorLine(const std::string& message);                             // "-Erro = message;"

// One operation's lines: the entry line when it starts and the exit line on every way
// out, returns and exceptions alike. Lines go to AdicionaLog unless another writer is
// given (the service object passes its log gate).
class LogScope {
 public:
  using Writer = std::function<void(const std::string&)>;

  LogScope(std::string object, std::string method, Writer writer = {});
  ~LogScope();
  LogScope(const LogScope&) = delete;
  LogScope& operator=(const LogScope&) = delete;

  void Value(const std::string& label, const std::string& value) const;
  void Value(const std::string& label, const char* value) const;
  void Value(const std::string& label, std::int64_t value) const;
  void Value(const std::string& label, int value) const;
  void Value(const std::string& label, bool value) const;  // "Sim" or "Não"
  void ValueDateTime(const std::string& label, TDateTime value) const;

  void Step(const std::string& verb, const std::string& phrase) const;
  void Verifica(const std::string& phrase) const { Step("Verifica", phrase); }
  void Prepara(const std::string& phrase) const { Step("Prepara", phrase); }
  void Executa(const std::string& phrase) const { Step("Executa", phrase); }
  void Registra(const std::string& phrase) const { Step("Registra", phrase); }
  void Carrega(const std::string& phrase) const { Step("Carrega", phrase); }
  void Configura(const std::string& phrase) const { Step("Configura", phrase); }

  void Result(const std::string& result = "OK") const;
  // Also remembered as this thread's last error (UltimoErro).
  void Error(const std::string& message) const;
  // A line of the operation's own wording, written as it stands.
  void Line(const std::string& text) const;

 private:
  std::string FObject;
  std::string FMethod;
  Writer FWriter;
};

// The message of the last LogScope::Error of this thread since LimpaUltimoErro, or of its
// last line of the form "-Não foi possível ...;", for a run's one-line summary; empty
// when there was none.
const std::string& UltimoErro();
void LimpaUltimoErro();
