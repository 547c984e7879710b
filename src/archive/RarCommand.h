#pragma once

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

// The archiver the service runs where the desktop builds run WinRAR. It takes the same
// command line, "a [-inul] [-r] [-ep] [-df] [-afzip] [-v<N>k] <archive> <file-or-folder>...",
// and writes ZIP archives, split into standard ZIP volumes, with Info-ZIP zip.

// Exit statuses, with WinRAR's numbers.
enum RarExit { rarOk = 0, rarWarning = 1, rarFatal = 2, rarUsage = 7, rarNoFiles = 10 };

// The words of an argument text, as the desktop builds' command lines read it: blanks
// separate words; a double quote opens or closes a quoted stretch, in which blanks
// belong to the word; the quotes themselves are dropped ("" alone is an empty word). A
// backslash is an ordinary character. An unclosed quote runs to the end of the text.
std::vector<std::string> SplitArguments(const std::string& text);

class RarError : public std::runtime_error {
 public:
  RarError(RarExit code, const std::string& message) : std::runtime_error(message), FCode(code) {}
  RarExit Code() const { return FCode; }

 private:
  RarExit FCode;
};

// One "a" (add) command.
struct RarCommand {
  bool Quiet = false;           // -inul: no messages at all
  bool Recurse = false;         // -r: WinRAR's recursion; a folder is always added whole here
  bool BareNames = false;       // -ep: entries under their file names alone
  bool DeleteSources = false;   // -df: archived files are removed, then folders left empty
  std::uint64_t VolumeKiB = 0;  // -v<N>k: volumes of N KiB; 0 means one archive file
  std::string Archive;          // as given
  std::vector<std::string> Sources;

  // Reads the words after the program name. Switches come before the archive name ("--"
  // ends them); every one but those above is refused, and so is a command without
  // -afzip, since only ZIP is written. Throws RarError with rarUsage.
  static RarCommand Parse(const std::vector<std::string>& words);

  // The archive file, absolute: Archive with ".zip" added when its name has no
  // extension. With volumes it is the last one, and its name must end in ".zip".
  std::string ArchivePath() const;

  // Writes the archive and returns its volumes in order: <name>.z01, <name>.z02, ... and
  // <name>.zip last (only <name>.zip when one volume holds everything), each readable by
  // its owner only. A folder adds the files below it, never the archive's own volumes.
  // All or nothing: the volumes appear in the archive's folder only once zip has ended
  // with status 0, and nothing of a failed run stays. An archive that exists already is
  // refused, as are sources that do not exist and two files stored under one name.
  // Throws RarError: rarUsage, rarNoFiles, rarFatal; rarWarning only when the archive is
  // complete but -df could not remove everything. zipProgram: Info-ZIP's zip.
  std::vector<std::string> Run(const std::string& zipProgram = "zip") const;
};

// The whole tool: reads the words, runs the command, writes a failure's message to err
// unless -inul was given, and returns the exit status.
int RunRarTool(const std::vector<std::string>& words, std::ostream& err, const std::string& zipProgram = "zip");
