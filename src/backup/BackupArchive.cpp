#include "backup/BackupArchive.h"

#include <cstdio>
#include <filesystem>

#include "archive/ZipComment.h"
#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "runtime/LogLines.h"

namespace fs = std::filesystem;

namespace {

// Info-ZIP's volume names: two digits at least, more past 99.
std::string Numbered(const std::string& base, char letter, int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", number);
  return base + "." + letter + digits;
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// base.<letter>01, base.<letter>02, ... as far as they go on without a gap.
std::vector<std::string> NumberedVolumes(const std::string& base, char letter) {
  std::vector<std::string> volumes;
  for (int number = 1; Exists(Numbered(base, letter, number)); ++number)
    volumes.push_back(Numbered(base, letter, number));
  return volumes;
}

// Renames and syncs the folder that holds the new name, so the rename is durable; a
// file there is replaced. The message names both paths and the cause.
std::string Move(const std::string& from, const std::string& to) {
  return RenameAndSyncFolder(from, to, OnExisting::Replace).Message();
}

void RemoveAll(const std::vector<std::string>& files) {
  std::error_code ec;
  for (const std::string& file : files) fs::remove(file, ec);
}

}  // namespace

BackupArchive::BackupArchive(const std::string& staging, const std::string& folder, const std::string& name,
                             bool rotate, const std::string& identity)
    : FStaging(WithDelim(staging)), FFolder(WithDelim(folder)), FName(name), FRotate(rotate), FIdentity(identity) {}

std::string BackupArchive::Path() const { return FFolder + FName + ".zip"; }

std::string BackupArchive::StagedPath() const { return FStaging + FName + ".zip"; }

std::vector<std::string> BackupArchive::StagedVolumes() const {
  if (!Exists(StagedPath())) return {};
  std::vector<std::string> volumes = NumberedVolumes(FStaging + FName, 'z');
  volumes.push_back(StagedPath());
  return volumes;
}

void BackupArchive::DiscardStaged() const {
  RemoveAll(NumberedVolumes(FStaging + FName, 'z'));
  RemoveAll({StagedPath()});
}

bool BackupArchive::Stamp(std::string& error) const {
  return FIdentity.empty() || SetZipComment(StagedPath(), FIdentity, error);
}

bool BackupArchive::Publish(const LogScope& log, std::string& error) const {
  const std::vector<std::string> staged = StagedVolumes();
  if (staged.empty()) {
    error = "Arquivo não encontrado: " + StagedPath();
    return false;
  }
  const std::string base = FFolder + FName;
  const std::vector<std::string> previous = NumberedVolumes(base, 'z');

  std::string comment;
  const bool earlierAttempt = FRotate && !FIdentity.empty() && ReadZipComment(Path(), comment) && comment == FIdentity;
  if (earlierAttempt) log.Line("-Substitui a tentativa anterior do agendamento = " + Path() + ";");
  if (FRotate && !earlierAttempt && Exists(Path())) {
    const std::string old = base + ".old";
    if (Exists(old)) {
      log.Line("-Deleta = " + old + ";");
      std::vector<std::string> oldSet = NumberedVolumes(base, 'o');
      oldSet.push_back(old);
      RemoveAll(oldSet);
    }
    log.Line("-Move para = " + old + ";");
    // The numbered volumes first: a ".old" without its volumes must never be the
    // only trace of a set.
    for (std::size_t i = 0; i < previous.size(); ++i)
      if (error = Move(previous[i], Numbered(base, 'o', static_cast<int>(i + 1))); !error.empty()) return false;
    if (error = Move(Path(), old); !error.empty()) return false;
  }

  std::vector<std::string> placed;
  for (const std::string& volume : staged) {
    const std::string target = FFolder + fs::path(volume).filename().string();
    if (error = Move(volume, target); !error.empty()) {
      for (std::size_t i = 0; i < placed.size(); ++i) Move(placed[i], staged[i]);
      return false;
    }
    placed.push_back(target);
  }
  // Volumes of a longer set that was replaced are no part of the new one.
  for (int number = static_cast<int>(staged.size()); Exists(Numbered(base, 'z', number)); ++number)
    RemoveAll({Numbered(base, 'z', number)});
  return true;
}
