#pragma once

#include <string>

// A private folder for throw-away work (a restore drill's dump and database): made fresh
// under a parent folder with a unique name and mode 0700, and removed with everything in
// it when the object goes, whatever happened meanwhile.
class ScratchFolder {
 public:
  ScratchFolder() = default;
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Makes "<parent>/<prefix>XXXXXX". False, with error naming the folder and the cause,
  // when it cannot be made.
  bool Create(const std::string& parent, const std::string& prefix, std::string& error);

  // With a trailing "/"; empty before Create succeeded.
  const std::string& Path() const { return FPath; }

  // Removes the folder and its content now; false when something stayed.
  bool Remove();

 private:
  std::string FPath;
};
