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
  // generation instead of being replaced. identity: what the run stamps into its
  // archive's comment (Stamp), so that a later attempt of the same run knows it; empty
  // for none.
  BackupArchive(const std::string& staging, const std::string& folder, const std::string& name, bool rotate,
                const std::string& identity = {});

  // folder/<name>.zip: the file the record names.
  std::string Path() const;
  // staging/<name>.zip: where the archive is written before it takes its place.
  std::string StagedPath() const;
  // The staged set as it is now: numbered volumes in order, then the ".zip"; empty when
  // there is no staged ".zip".
  std::vector<std::string> StagedVolumes() const;
  // Removes whatever is staged under the archive's names (left by an earlier attempt).
  void DiscardStaged() const;

  // Writes the identity into the comment of the staged ".zip" (the last volume of a set),
  // synced. True when there is no identity; false with error set when it was not written.
  bool Stamp(std::string& error) const;

  // Moves the staged set into folder. With rotate and a set at the archive's name, that
  // set first becomes the old generation, unless its ".zip" carries this archive's
  // identity: it is then an earlier attempt of the same run, and is replaced (logged
  // "-Substitui a tentativa anterior do agendamento = <.zip path>;") so that the old
  // generation stays the one before that run. Rotating: the previous old generation ("<name>.old" with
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
  std::string FIdentity;
};
