/*
 * Builds the texts of the log's line kinds and, through LogScope, writes one operation's entry,
 * value, step, result and exit lines to a writer that defaults to AdicionaLog. Error lines and
 * lines starting "-Não foi possível " also set a thread-local last error, which UltimoErro reads
 * and LimpaUltimoErro clears, so each thread keeps its own one-line summary.
 */
#include "runtime/LogLines.h"

#include <utility>

#include "runtime/Log.h"

namespace {
std::string Qualified(const std::string& object, const std::string& method) {
  // An empty object yields the bare method, so entry and exit lines never start with a lone dot.
  if (object.empty()) return method;
  std::string text = object;
  text.append(".").append(method);
  return text;
}
}  // namespace

std::string EntryLine(const std::string& object, const std::string& method) { return Qualified(object, method) + ":"; }
std::string ExitLine(const std::string& object, const std::string& method) { return Qualified(object, method) + ";"; }
std::string ResultLine(const std::string& object, const std::string& method, const std::string& result) {
  return object + "." + method + " = " + result + ";";
}
std::string ValueLine(const std::string& label, const std::string& value) { return "-" + label + " = " + value + ";"; }
std::string StepLine(const std::string& verb, const std::string& phrase) { return "-" + verb + ": " + phrase + ";"; }
std::string ErrorLine(const std::string& message) { return ValueLine("Erro", message); }

LogScope::LogScope(std::string object, std::string method, Writer writer)
    : FObject(std::move(object)), FMethod(std::move(method)), FWriter(writer ? std::move(writer) : Writer(AdicionaLog)) {
  // An empty writer was replaced by AdicionaLog in the initializer, so this entry line and every
  // later one always has somewhere to go.
  FWriter(EntryLine(FObject, FMethod));
}

LogScope::~LogScope() {
  try {
    FWriter(ExitLine(FObject, FMethod));
  } catch (...) {
    // A destructor must not throw; the writers themselves never do.
  }
}

void LogScope::Value(const std::string& label, const std::string& value) const { FWriter(ValueLine(label, value)); }
void LogScope::Value(const std::string& label, const char* value) const { Value(label, std::string(value)); }
void LogScope::Value(const std::string& label, std::int64_t value) const { Value(label, std::to_string(value)); }
void LogScope::Value(const std::string& label, int value) const { Value(label, std::to_string(value)); }
void LogScope::Value(const std::string& label, bool value) const { Value(label, std::string(value ? "Sim" : "Não")); }
void LogScope::ValueDateTime(const std::string& label, TDateTime value) const { Value(label, FormatDataHora(value)); }
void LogScope::Step(const std::string& verb, const std::string& phrase) const { FWriter(StepLine(verb, phrase)); }
void LogScope::Result(const std::string& result) const { FWriter(ResultLine(FObject, FMethod, result)); }
namespace {
// It is thread-local, so a thread's summary never picks up another thread's error.
thread_local std::string UltimoErroDaThread;
}  // namespace

void LogScope::Error(const std::string& message) const {
  UltimoErroDaThread = message;
  FWriter(ErrorLine(message));
}

const std::string& UltimoErro() { return UltimoErroDaThread; }
void LimpaUltimoErro() { UltimoErroDaThread.clear(); }
void LogScope::Line(const std::string& text) const {
  // The operations word their failures "-Não foi possível ...;": such a line is an error too.
  static const std::string falha = "-Não foi possível ";
  // The leading "-" and a final ";" are cut, so "-Não foi possível abrir x;" is kept as "Não foi
  // possível abrir x". The prefix match ensures the text is not empty before back() is read.
  if (text.rfind(falha, 0) == 0) UltimoErroDaThread = text.substr(1, text.size() - 1 - (text.back() == ';'));
  FWriter(text);
}
