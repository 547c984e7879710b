/*
 * Implements an archiver command line in the style of `rar a` that writes only ZIP archives, by
 * running an external zip program. Parse turns the words into a RarCommand. Run then resolves the
 * archive path, refuses to add to an existing archive, and collects the source files. It runs zip
 * into a scratch folder beside the archive and renames every volume into place; with -df it
 * afterwards removes the archived sources. Every failure travels as a RarError carrying an exit
 * code, which RunRarTool prints (unless -inul) and returns.
 */
#include "archive/RarCommand.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>

#include "common/AtomicFile.h"
#include "platform/ProcessRunner.h"

namespace fs = std::filesystem;

namespace {

const char* const Usage = "usage: a [-inul] [-r] [-ep] [-df] [-afzip] [-v<N>k] <archive> <file-or-folder>...";
// What runs of this tool before AtomicFile's naming left behind after a crash.
const char* const OldScratchPrefix = ".TirselRar-";
// Info-ZIP refuses smaller volumes.
constexpr std::uint64_t MinVolumeKiB = 64;

// A lone "-" is not a switch, so Parse treats it as the archive name.
bool IsSwitch(const std::string& word) { return word.size() > 1 && word.front() == '-'; }

// For "-v100k", first points at '1' and last at 'k', so "100" is parsed and 100 KiB returned. The
// size check rejects "-vk", which has no digits, and from_chars rejects a number too large for 64
// bits.
std::uint64_t VolumeSize(const std::string& word) {
  // "-v" digits "k": WinRAR reads k as 1024 bytes, as Info-ZIP does.
  const char* first = word.data() + 2;
  const char* last = word.data() + word.size() - 1;
  std::uint64_t kib = 0;
  if (word.size() < 4 || word.back() != 'k' || !std::all_of(first, last, [](char c) { return c >= '0' && c <= '9'; }) ||
      std::from_chars(first, last, kib).ec != std::errc())
    throw RarError(rarUsage, "bad volume size " + word + ": write -v<N>k, N in KiB");
  if (kib < MinVolumeKiB) throw RarError(rarUsage, "volume size " + word + " is below the smallest, 64k");
  return kib;
}

// Pads to at least two digits: number 3 gives "<stem>.z03", 12 gives ".z12" and 100 gives ".z100".
std::string VolumeName(const std::string& stem, int number) {
  const std::string digits = std::to_string(number);
  return stem + ".z" + (digits.size() < 2 ? "0" + digits : digits);
}

// <stem>.z followed by two or more digits.
bool IsNumberedVolume(const std::string& name, const std::string& stem) {
  // The size check demands at least two characters after ".z", and the digit test then makes
  // "<stem>.zip" fail, since 'i' and 'p' are not digits.
  if (name.size() < stem.size() + 4 || name.compare(0, stem.size() + 2, stem + ".z") != 0) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem.size() + 2), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// The folder zip writes into; its volumes leave it only when complete. It sits in the
// archive's folder, so they leave it by rename. Its name is a temporary's (AtomicFile.h),
// so a crash's leftover is recognisably ours.
class ScratchFolder {
 public:
  explicit ScratchFolder(const fs::path& parent) {
    // EEXIST means the drawn name collided, so another is tried, up to eight times; any other
    // errno stops at once and is reported.
    for (int attempt = 0; attempt < 8 && FPath.empty(); ++attempt) {
      const fs::path path = parent / NewTemporaryName();
      if (::mkdir(path.c_str(), 0700) == 0)
        FPath = path;
      else if (errno != EEXIST)
        break;
    }
    if (FPath.empty())
      throw RarError(rarFatal, "cannot create a folder in " + parent.string() + ": " + std::strerror(errno));
  }
  // Removes the folder with anything still inside, such as a failed run's volumes; errors are
  // ignored.
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(FPath, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& Path() const { return FPath; }

 private:
  fs::path FPath;
};

struct Collected {
  std::vector<fs::path> Files;
  std::vector<fs::path> Folders;
};

// The files each source stands for, in a stable order, leaving out the archive's own
// volumes and what an interrupted run of this tool left behind.
Collected Collect(const std::vector<std::string>& sources, const fs::path& archive) {
  const fs::path folder = archive.parent_path();
  const std::string stem = archive.stem().string();
  // Only files in the archive's own folder count as output, so files with the same name elsewhere
  // are still archived.
  const auto isOutput = [&](const fs::path& file) {
    const std::string name = file.filename().string();
    return file.parent_path() == folder && (name == archive.filename().string() || IsNumberedVolume(name, stem));
  };
  Collected collected;
  std::set<fs::path> seen;
  // A file reached twice, named directly or inside a named folder, is added once, at its first
  // position.
  const auto add = [&](const fs::path& file) {
    if (!isOutput(file) && seen.insert(file).second) collected.Files.push_back(file);
  };
  for (const std::string& source : sources) {
    if (source.empty()) throw RarError(rarNoFiles, "cannot find an empty name");
    // A trailing separator leaves an empty filename, so "/data/dir/" is turned into "/data/dir".
    fs::path path = fs::absolute(source).lexically_normal();
    if (!path.has_filename()) path = path.parent_path();
    std::error_code ec;
    // status follows symlinks, and a failed lookup yields a status for which exists is false,
    // reported as not found.
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) throw RarError(rarNoFiles, "cannot find " + source);
    if (fs::is_regular_file(status)) {
      add(path);
    } else if (fs::is_directory(status)) {
      collected.Folders.push_back(path);
      std::vector<fs::path> files;
      // Any iteration error ends the loop and is thrown below. Each folder's files are sorted
      // before being added, so their order does not depend on how the folder is listed.
      fs::recursive_directory_iterator it(path, ec), end;
      for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Temporaries (AtomicFile's, this tool's scratch folders) are nobody's content.
        const bool temporary = IsTemporaryName(name) || name.rfind(OldScratchPrefix, 0) == 0;
        if (it->is_directory(ec) && temporary)
          it.disable_recursion_pending();
        else if (it->is_regular_file(ec) && !temporary)
          files.push_back(it->path());
      }
      if (ec) throw RarError(rarFatal, "cannot read the folder " + path.string() + ": " + ec.message());
      std::sort(files.begin(), files.end());
      for (const fs::path& file : files) add(file);
    } else {
      throw RarError(rarNoFiles, source + " is neither a file nor a folder");
    }
  }
  return collected;
}

// Without -ep, the absolute path is stored without its root: "/home/a/x.txt" becomes
// "home/a/x.txt".
std::string EntryName(const fs::path& file, bool bare) {
  return bare ? file.filename().string() : file.relative_path().string();
}

// With -ep, "a/x" and "b/x" would both be stored as "x", so the run stops before zip is started.
void RefuseRepeatedNames(const std::vector<fs::path>& files, bool bare) {
  std::set<std::string> names;
  for (const fs::path& file : files)
    if (!names.insert(EntryName(file, bare)).second)
      throw RarError(rarFatal,
                     "two files would be stored as " + EntryName(file, bare) + ", one of them " + file.string());
}

ProcessRequest ZipRequest(const std::string& zipProgram, const RarCommand& command, const fs::path& target,
                          const std::vector<fs::path>& files) {
  ProcessRequest request;
  request.Program = zipProgram;
  // -nw: names are taken as they stand, never as wildcards.
  request.Arguments = {"-q", "-nw"};
  if (command.BareNames) request.Arguments.push_back("-j");
  if (command.VolumeKiB)
    request.Arguments.insert(request.Arguments.end(), {"-s", std::to_string(command.VolumeKiB) + "k"});
  // The target is inside the scratch folder, so zip's volumes only reach the archive's folder
  // through MoveIntoPlace.
  request.Arguments.push_back(target.string());
  for (const fs::path& file : files) request.Arguments.push_back(file.string());
  // zip takes default options from these; none must change what is written.
  request.Environment = {{"ZIPOPT", ""}, {"ZIP", ""}};
  return request;
}

void RunZip(const ProcessRequest& request) {
  const ProcessResult result = RunProcess(request);
  if (!result.Started) throw RarError(rarFatal, "cannot start " + request.Program + ": " + result.Error);
  if (result.Succeeded()) return;
  // The message names the signal or exit status and adds zip's stderr tail without trailing line
  // ends.
  std::string reason = result.Signal ? "ended by signal " + std::to_string(result.Signal)
                                     : "ended with status " + std::to_string(result.ExitCode);
  std::string message = result.StdErrTail;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  throw RarError(rarFatal, request.Program + " " + reason + (message.empty() ? "" : ": " + message));
}

// The volumes zip wrote in temp, numbered ones first and the archive file last.
std::vector<fs::path> WrittenVolumes(const fs::path& temp, const fs::path& archive) {
  std::vector<fs::path> volumes;
  // Numbered volumes are probed from 1 until one is missing. A split set is stem.z01, stem.z02 and
  // so on plus the final .zip, which is listed last so it is renamed into place last.
  for (int number = 1; fs::exists(temp / VolumeName(archive.stem().string(), number)); ++number)
    volumes.push_back(temp / VolumeName(archive.stem().string(), number));
  volumes.push_back(temp / archive.filename());
  if (!fs::exists(volumes.back())) throw RarError(rarFatal, "zip wrote no archive");
  return volumes;
}

// Each volume made private and synced, then renamed into the archive's folder (the folder
// synced), never over a file that is there: all the volumes or none of them.
std::vector<std::string> MoveIntoPlace(const std::vector<fs::path>& volumes, const fs::path& folder) {
  // Every volume is synced before any rename, so a failed sync leaves nothing in the archive's
  // folder.
  for (const fs::path& volume : volumes)
    if (const Result synced = SyncFile(volume.string(), 0600); !synced) throw RarError(rarFatal, synced.Message());
  std::vector<std::string> placed;
  for (const fs::path& volume : volumes) {
    const fs::path target = folder / volume.filename();
    // A failed rename, including a name already taken, removes the volumes placed so far, leaving
    // none of them.
    if (const Result moved = RenameAndSyncFolder(volume.string(), target.string(), OnExisting::Refuse); !moved) {
      std::error_code ec;
      for (const std::string& done : placed) fs::remove(done, ec);
      throw RarError(rarFatal, moved.Message());
    }
    placed.push_back(target.string());
  }
  return placed;
}

// -df: each archived file, then the source folders and their subfolders that are left
// empty (deepest first). A folder still holding anything, such as the archive, stays.
void RemoveArchived(const Collected& collected) {
  std::string kept;
  for (const fs::path& file : collected.Files) {
    std::error_code ec;
    // A file that was already gone also counts as not removed.
    if (!fs::remove(file, ec) || ec) kept += (kept.empty() ? "" : ", ") + file.string();
  }
  for (const fs::path& folder : collected.Folders) {
    std::vector<fs::path> folders{folder};
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec)) folders.push_back(it->path());
    // Deeper paths come first: "/s/a/b" is removed before "/s/a", which may only then be empty.
    std::sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) {
      return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
    });
    // An is_empty error reads as false, so that folder is left.
    for (const fs::path& each : folders)
      if (fs::is_empty(each, ec)) fs::remove(each, ec);
  }
  // The warning code lets the caller tell this apart from a failed archive.
  if (!kept.empty()) throw RarError(rarWarning, "the archive is complete, but these were not removed: " + kept);
}

}  // namespace

// A double quote toggles quoting and is dropped, and whitespace inside quotes stays in the word.
// `a "my file"` gives "a" and "my file", `x"y z"` gives "xy z", and `""` gives one empty word.
std::vector<std::string> SplitArguments(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

RarCommand RarCommand::Parse(const std::vector<std::string>& words) {
  if (words.empty()) throw RarError(rarUsage, std::string("no command given; ") + Usage);
  if (words.front() != "a") throw RarError(rarUsage, "unknown command " + words.front() + "; " + Usage);
  RarCommand command;
  bool zip = false;
  std::size_t at = 1;
  // Switches come only straight after "a", and "--" ends them, so an archive name starting with
  // '-' can follow.
  for (; at < words.size() && IsSwitch(words[at]); ++at) {
    const std::string& word = words[at];
    if (word == "--") {
      ++at;
      break;
    }
    if (word == "-inul")
      command.Quiet = true;
    else if (word == "-r")
      command.Recurse = true;
    else if (word == "-ep")
      command.BareNames = true;
    else if (word == "-df")
      command.DeleteSources = true;
    else if (word == "-afzip")
      zip = true;
    else if (word.rfind("-v", 0) == 0)
      command.VolumeKiB = VolumeSize(word);
    else
      throw RarError(rarUsage, "unknown switch " + word + "; " + Usage);
  }
  if (!zip) throw RarError(rarUsage, "only ZIP archives are written: give -afzip");
  // A name such as "dir/" has no filename and is refused.
  if (at == words.size() || !fs::path(words[at]).has_filename())
    throw RarError(rarUsage, std::string("no archive name given; ") + Usage);
  command.Archive = words[at++];
  command.Sources.assign(words.begin() + static_cast<std::ptrdiff_t>(at), words.end());
  if (command.Sources.empty()) throw RarError(rarUsage, std::string("nothing to add given; ") + Usage);
  // ArchivePath adds .zip when the name has no extension, so "backup -v100k" passes but
  // "backup.tar -v100k" is refused.
  if (command.VolumeKiB && fs::path(command.ArchivePath()).extension() != ".zip")
    throw RarError(rarUsage, "a split archive must be named .zip: " + command.Archive);
  return command;
}

std::string RarCommand::ArchivePath() const {
  // "out" in the current folder becomes "<cwd>/out.zip", while "out.rar" keeps its extension.
  fs::path path = fs::absolute(Archive).lexically_normal();
  if (!path.has_extension()) path += ".zip";
  return path.string();
}

std::vector<std::string> RarCommand::Run(const std::string& zipProgram) const {
  const fs::path archive = ArchivePath();
  const fs::path folder = archive.parent_path();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) throw RarError(rarFatal, "the folder " + folder.string() + " does not exist");
  // Info-ZIP cannot add to a split set, so adding to an existing archive is refused
  // rather than done differently for each kind.
  for (const fs::path& existing : {archive, folder / VolumeName(archive.stem().string(), 1)})
    if (fs::exists(fs::symlink_status(existing, ec)))
      throw RarError(rarFatal, existing.string() + " exists already; adding to an archive is not supported");

  const Collected collected = Collect(Sources, archive);
  if (collected.Files.empty()) throw RarError(rarNoFiles, "no files to add");
  RefuseRepeatedNames(collected.Files, BareNames);

  std::vector<std::string> placed;
  {
    // The scratch folder is removed at the end of this block, before -df runs, so it does not keep
    // a source folder from being empty. An exception here skips the deletion of sources.
    const ScratchFolder temp(folder);
    RunZip(ZipRequest(zipProgram, *this, temp.Path() / archive.filename(), collected.Files));
    placed = MoveIntoPlace(WrittenVolumes(temp.Path(), archive), folder);
  }
  if (DeleteSources) RemoveArchived(collected);
  return placed;
}

int RunRarTool(const std::vector<std::string>& words, std::ostream& err, const std::string& zipProgram) {
  // -inul silences even the message about a bad command line.
  bool quiet = false;
  // Scans the switches as Parse does, because Parse may throw before it has recorded -inul.
  for (std::size_t at = 1; at < words.size() && IsSwitch(words[at]) && words[at] != "--"; ++at)
    quiet = quiet || words[at] == "-inul";
  try {
    RarCommand::Parse(words).Run(zipProgram);
    return rarOk;
  } catch (const RarError& e) {
    if (!quiet) err << "TirselRar: " << e.what() << '\n';
    return e.Code();
  } catch (const std::exception& e) {
    if (!quiet) err << "TirselRar: " << e.what() << '\n';
    return rarFatal;
  }
}
