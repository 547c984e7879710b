#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "common/Result.h"
#include "common/UniqueFd.h"

// Publishing a file under its final name: whole or not at all, also across a crash.
//
// A temporary file is created beside the target (same folder, so the final step is a
// rename on one file system), filled, synced and renamed onto the target's name; then
// the folder is synced so that the rename itself survives a power cut.
//
// Temporary names. Every temporary this project creates for a publication is named
//
//     .tirsel-<pid>-<16 lowercase hex digits>.tmp
//
// (<pid>: the decimal id of the creating process; the hex digits are random). Nothing
// else is ever given such a name, so a leftover of a crash is provably ours when its name
// matches IsTemporaryName, it belongs to the service's user and its <pid> no longer runs.
// Mostly such a leftover is a file; a scratch folder that a program fills with files of
// its own naming (TirselRar's zip volumes) carries such a name too (NewTemporaryName).
// The name does not depend on the target's, so a target name near the length limit
// still has a temporary. Creation is exclusive (O_EXCL | O_CREAT | O_NOFOLLOW |
// O_CLOEXEC): never through a symbolic link, never onto a file that is there already.
//
// Contract of AtomicFile:
//  - Create makes the empty temporary with exactly the mode asked (fchmod, so the umask
//    neither narrows nor widens it; ModeRule::LessUmask lets the umask narrow it, as an
//    extractor does). It is never readable by others while being filled unless the mode
//    asked allows it.
//  - It is filled by Write/CopyFrom, or by other code or a child program through Fd()
//    or Path(). A program that insists on creating its output itself gets the name free
//    with Vacate().
//  - Commit(OnExisting) syncs the file's data and mode (fsync), closes it (a write-back
//    error that close reports fails the commit), renames it onto the target, replacing a
//    file there or refusing one (anything at the name, a dangling link included; the
//    target is then left untouched), and syncs the folder.
//    When Commit returns Ok the whole content and the mode are on disk and the target's
//    name refers to them; the name itself is durable once the folder sync that follows
//    succeeded. A failure of that last folder sync is not reported: the file is already
//    published, and keeping it is all that could be done about it.
//  - After any failed operation (Create, Write, CopyFrom, Vacate, Commit) the temporary
//    has been removed and the target is as it was: nothing of this object is left on
//    disk, and every later call but Create fails. The same holds for an object destroyed
//    (or Discard()ed) without a successful Commit.
//  - A process killed before Commit leaves its temporary behind (see the name above);
//    the target is then still as it was.

// What Commit (or RenameAndSyncFolder) does with a file already at the target's name.
enum class OnExisting {
  Replace,  // rename(2): the target is replaced in one step and is never missing meanwhile
  Refuse,   // renameat2 RENAME_NOREPLACE: the operation fails and the target stays as it is
};

// How Create applies the mode asked.
enum class ModeRule {
  Exact,      // exactly the mode asked, whatever the umask
  LessUmask,  // the mode asked less the process's umask, as open(2) makes it
};

class AtomicFile {
 public:
  AtomicFile() = default;
  // Removes the temporary unless it was committed.
  ~AtomicFile();
  AtomicFile(AtomicFile&& other) noexcept;
  // Discards what this object held, then takes other's.
  AtomicFile& operator=(AtomicFile&& other) noexcept;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary beside target (a path naming a file; its folder must exist).
  // A temporary this object still held is discarded first.
  Result Create(const std::string& target, mode_t mode, ModeRule rule = ModeRule::Exact);
  // The same relative to an open folder: the target is leaf (one name, no "/") in the
  // folder folderFd refers to. The descriptor is duplicated, so the caller keeps its
  // own; every later step (create, rename, removal, folder sync) goes through it, never
  // through a path. folderName names that folder in messages and in Path() and Target();
  // it may be empty, and is then left out.
  Result Create(int folderFd, const std::string& leaf, mode_t mode, const std::string& folderName,
                ModeRule rule = ModeRule::Exact);

  // Appends to the temporary (through Fd(), at its file offset).
  Result Write(const void* data, std::size_t size);
  Result Write(std::string_view text) { return Write(text.data(), text.size()); }
  // Appends everything that can be read from sourceFd; sourceName names it in messages.
  Result CopyFrom(int sourceFd, const std::string& sourceName);

  // Removes the empty temporary and closes Fd() while keeping its name reserved, for a
  // program that must create the file itself (Firebird's restore refuses an existing
  // file). Commit then publishes whatever regular file is at that name, with the mode
  // that program gave it; Discard and the destructor remove it.
  Result Vacate();

  // Syncs, renames onto the target and syncs the folder; see the contract above. Code
  // or a program that wrote through Path() may have replaced the file there by a new
  // one: Commit then syncs (and, unless Vacate was used, sets the mode of) the file
  // found at the name, never following a link.
  Result Commit(OnExisting existing = OnExisting::Replace);

  // Removes the temporary now (nothing when there is none or it was committed).
  void Discard() noexcept;

  // True from a successful Create until Commit, Discard or a failure.
  bool IsOpen() const { return !FTemporaryName.empty() && !FCommitted; }
  bool Committed() const { return FCommitted; }
  // The temporary's descriptor, open for reading and writing; -1 when none (after
  // Vacate, Commit, Discard or a failure).
  int Fd() const { return FFd.Get(); }
  // The temporary's path: the target's folder as given plus TemporaryName(). With the
  // folder-descriptor form it is a path only when folderName named that folder.
  const std::string& Path() const { return FPath; }
  // The temporary's own name inside the folder.
  const std::string& TemporaryName() const { return FTemporaryName; }
  // The target as given (with the folder-descriptor form: folderName/leaf).
  const std::string& Target() const { return FTarget; }

 private:
  Result Start(UniqueFd folder, std::string folderName, std::string leaf, mode_t mode, ModeRule rule);
  Result Failed(Result failure);

  UniqueFd FFolder;
  UniqueFd FFd;
  std::string FLeaf;
  std::string FTemporaryName;
  std::string FPath;
  std::string FTarget;
  mode_t FMode = 0;
  ModeRule FRule = ModeRule::Exact;
  bool FVacated = false;
  bool FCommitted = false;
};

// A fresh name of the pattern above, for a temporary made some other way (a scratch
// folder a program fills with files of its own naming).
std::string NewTemporaryName();
// True when leaf (a name without folder) matches the pattern above.
bool IsTemporaryName(std::string_view leaf);

// Renames from onto to and syncs the folder of to: for a file that is already whole on
// disk under another name, such as an archive rotated to ".old" or a volume a program
// wrote. Ok when the rename was done; a failure of the folder sync after it is not
// reported (as with Commit). On failure nothing was renamed. The message names both
// paths and the cause: "Não foi possível mover <from> para <to> (<cause>)".
Result RenameAndSyncFolder(const std::string& from, const std::string& to, OnExisting existing);

// Sets a finished file's mode to exactly mode and syncs it, before RenameAndSyncFolder
// publishes it. path is never followed if it is a link.
Result SyncFile(const std::string& path, mode_t mode);
