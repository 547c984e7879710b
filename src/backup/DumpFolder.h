#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The folder one backup run writes its dumps into, and which files in it are the run's.
// The folder may have been there before the run, holding files of others; only the
// run's own files are archived and removed.
class DumpFolder {
 public:
  explicit DumpFolder(const std::string& path = {});

  // With a trailing "/".
  const std::string& Path() const { return FPath; }

  // Creates the folder with its missing parents; a folder made here is private (0700).
  // True when it is a folder afterwards.
  bool Create();

  // Records a file the run wrote into the folder (its full path).
  void Add(const std::string& file) { FFiles.push_back(file); }
  const std::vector<std::string>& Files() const { return FFiles; }

  // The first entry of the folder that the run did not write; empty when there is none.
  std::string Foreign() const;

  // Removes what a crashed run of the service left in the folder, and only what is
  // provably such: entries owned by this process's user (geteuid) named as our
  // temporaries (IsTemporaryName) whose <pid> no longer runs, or with the names older
  // builds gave theirs (".TirselRar-*" folders, "*.tmp-*" archives, "*.partial" dumps).
  // A folder goes with everything in it. Returns the paths removed; anything else stays,
  // for Foreign to refuse.
  std::vector<std::string> RemoveLeftovers() const;

  // Removes the run's files, then the folder itself when nothing else is left in it.
  void RemoveOwn() const;

  // Removes the folder, and the parents Create made for it, while they are empty: a run
  // that wrote nothing leaves no trace.
  void RemoveIfEmpty() const;

 private:
  std::string FPath;
  std::vector<std::string> FFiles;
  std::string FCreatedTop;  // the outermost folder Create made, empty when none
};

// Removes the files of a folder that is not a dump folder (a database's folder, where the
// server writes a dump for us) named as our temporaries whose <pid> no longer runs, owned
// by this process's user or by owner (the server's user, who created them under the
// name we reserved). Returns the paths removed.
std::vector<std::string> RemoveStaleTemporaries(const std::string& folder, uid_t owner);
