#pragma once

#include <string>

// Mounts a small file system of its own at folder, in a mount namespace private to this
// process, so it vanishes with the process whatever happens. False where the process may
// not mount (not root, or no namespaces); tests that need one then skip.
bool MountTmpfs(const std::string& folder, const std::string& options);

// Remounts the folder's file system read-only; false when that fails.
bool RemountReadOnly(const std::string& folder);

// Detaches the file system mounted at folder.
void Unmount(const std::string& folder);
