#pragma once

#include <string>
#include <vector>

class LogScope;

// The archive of one backup run, "<name>.zip" in the folder that holds the dump folder.
// It is completed inside the dump folder (the staging folder) and only then takes its
// place, so an archive that failed midway never replaces or rotates anything. A split
// set is "<name>.z01", "<name>.z02", ... with "<name>.zip" last; a single archive is the
// ".zip" alone.
class BackupArchive {
 public:
  // staging: the dump folder; folder: where the archive is kept. Both with or without a
  // trailing "/". rotate: a set already at the archive's name becomes the ".old"
  // generation instead of being replaced.
  BackupArchive(const std::string& staging, const std::string& folder, const std::string& name, bool rotate);

  // folder/<name>.zip: the file the record names.
  std::string Path() const;
  // staging/<name>.zip: where the archive is written before it takes its place.
  std::string StagedPath() const;
  // The staged set as it is now: numbered volumes in order, then the ".zip"; empty when
  // there is no staged ".zip".
  std::vector<std::string> StagedVolumes() const;
  // Removes whatever is staged under the archive's names (left by an earlier attempt).
  void DiscardStaged() const;

  // Moves the staged set into folder. With rotate and a set at the archive's name, that
  // set first becomes the old generation: the previous old generation ("<name>.old" with
  // its "<name>.o01", ...) is deleted (logged "-Deleta = <.old path>;"), then ".zip"
  // becomes ".old" and each ".zNN" ".oNN" (logged "-Move para = <.old path>;"). Without
  // rotate the set there is replaced. The ".zip" moves last, so the name appears only
  // when its volumes are in place. False with error set when a move failed: the new
  // volumes that had moved go back to staging; an old generation already made stays.
  bool Publish(const LogScope& log, std::string& error) const;

 private:
  std::string FStaging;
  std::string FFolder;
  std::string FName;
  bool FRotate;
};
