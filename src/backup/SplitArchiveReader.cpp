/*
 * Runs 7-Zip as a child process on a split ZIP set. List parses the "-slt" listing into named file
 * entries with their sizes, and Extract writes one entry into a folder and confirms that the file
 * is there. Motivo turns a failed run into one line of text.
 */
#include "backup/SplitArchiveReader.h"

#include <filesystem>
#include <sstream>
#include <utility>

#include "common/Paths.h"
#include "platform/ProcessRunner.h"

namespace fs = std::filesystem;

namespace {

std::string Motivo(const ProcessResult& result) {
  if (!result.Started) return result.Error;
  // A signal, when there was one, is reported in place of the exit code.
  std::string motivo = result.Signal != 0 ? "7z interrompido pelo sinal " : "7z terminou com o código de saída ";
  motivo.append(std::to_string(result.Signal != 0 ? result.Signal : result.ExitCode));
  std::string detalhe = result.StdErrTail.empty() ? result.StdOutTail : result.StdErrTail;
  // Line breaks become spaces so the reason stays on one line.
  for (char& c : detalhe)
    if (c == '\n' || c == '\r') c = ' ';
  while (!detalhe.empty() && detalhe.back() == ' ') detalhe.pop_back();
  if (!detalhe.empty()) motivo.append(": ").append(detalhe);
  return motivo;
}

}  // namespace

SplitArchiveReader::SplitArchiveReader(std::string zipPath, std::string program)
    : FZip(std::move(zipPath)), FProgram(std::move(program)) {}

bool SplitArchiveReader::List(std::vector<ZipEntryReader::Entry>& entries, bool& started, std::string& error) const {
  ProcessRequest request;
  request.Program = FProgram;
  // -slt: one "Key = value" line per property, a blank line between entries; -ba: no banner.
  request.Arguments = {"l", "-slt", "-ba", "--", FZip};
  request.CaptureStdOut = true;
  const ProcessResult result = RunProcess(request);
  started = result.Started;
  if (!result.Succeeded()) {
    error = Motivo(result);
    return false;
  }
  std::istringstream lines(result.StdOut);
  ZipEntryReader::Entry entry;
  bool folder = false;
  // Pushes the entry gathered so far only when it has a name and is not a folder, then starts a
  // new one; it runs at each "Path = " line and once after the last line.
  const auto flush = [&] {
    if (!entry.Name.empty() && !folder) entries.push_back(entry);
    entry = {};
    folder = false;
  };
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Path = ", 0) == 0) {
      flush();
      entry.Name = line.substr(7);
    } else if (line.rfind("Size = ", 0) == 0) {
      const std::string digits = line.substr(7);
      const bool number = !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
      // Anything but plain digits, such as an empty size, gives 0 bytes.
      entry.Bytes = number ? std::stoull(digits) : 0;
    } else if (line.rfind("Folder = +", 0) == 0 || line.rfind("Attributes = D", 0) == 0) {
      folder = true;
    }
  }
  flush();
  return true;
}

bool SplitArchiveReader::Extract(const std::string& entry, const std::string& folder, std::string& path,
                                 std::string& error) const {
  ProcessRequest request;
  request.Program = FProgram;
  // "e" drops any folders of the stored name, so the file lands in folder itself.
  request.Arguments = {"e", "-y", "-bd", "-o" + WithDelim(folder), "--", FZip, entry};
  const ProcessResult result = RunProcess(request);
  path = WithDelim(folder) + fs::path(entry).filename().string();
  std::error_code ec;
  // Success needs both a clean exit and a regular file at the expected path; a clean exit without
  // that file gets its own message.
  if (result.Succeeded() && fs::is_regular_file(path, ec)) return true;
  error = result.Succeeded() ? "Entrada " + entry + " não extraída" : Motivo(result);
  return false;
}
