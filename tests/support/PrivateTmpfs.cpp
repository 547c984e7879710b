#include "support/PrivateTmpfs.h"

#include <sched.h>
#include <sys/mount.h>

bool MountTmpfs(const std::string& folder, const std::string& options) {
  // The namespace is made once for the process; later mounts share it.
  static const bool privado =
      ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return privado && ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

bool RemountReadOnly(const std::string& folder) {
  return ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

void Unmount(const std::string& folder) { ::umount2(folder.c_str(), MNT_DETACH); }
