#include "DatabaseTemplates.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <thread>

#include "FirebirdDatabase.h"
#include "common/AtomicFile.h"
#include "common/LockFile.h"
#include "common/Sha256.h"

namespace fs = std::filesystem;

namespace demo {

namespace {

void ThrowOnFailure(const Result& result) {
  if (!result) throw std::runtime_error(result.Message());
}

void BuildFromScripts(const std::string& path, const std::vector<std::string>& scriptPaths, bool forcedWrites) {
  CreateDatabase(path, "WIN1252", forcedWrites);
  for (const std::string& script : scriptPaths) RunScriptFile(path, script);
}

// The texts decide, not the paths: an edited script must never be served an old template.
std::string TemplateKey(const std::vector<std::string>& scriptPaths) {
  Sha256 hash;
  for (const std::string& script : scriptPaths) {
    std::string error;
    if (!hash.UpdateFromFile(script, error)) throw std::runtime_error(error);
    hash.Update("\0", 1);
  }
  return hash.Finish();
}

// Waits for the lock of one template's build, so a parallel test waits for the template
// instead of building it a second time; false when the template appeared meanwhile.
bool LockForBuild(std::optional<LockFile>& lock, const std::string& lockPath, const std::string& model) {
  for (;;) {
    lock.emplace(lockPath);
    if (lock->State() == LockFile::TState::Failed) throw std::runtime_error(lock->Error());
    if (fs::exists(model)) return false;
    if (lock->State() == LockFile::TState::Held) return true;
    lock.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// The template for the scripts, built first when missing; published whole by a rename, so
// a file under the final name is always complete.
std::string TemplateFor(const std::vector<std::string>& scriptPaths, const std::string& folder) {
  const std::string key = TemplateKey(scriptPaths);
  const std::string model = (fs::path(folder) / (key + ".fdb")).string();
  if (fs::exists(model)) return model;
  fs::create_directories(folder);
  std::optional<LockFile> lock;
  if (!LockForBuild(lock, (fs::path(folder) / (key + ".lock")).string(), model)) return model;
  AtomicFile building;
  ThrowOnFailure(building.Create(model, 0600));
  ThrowOnFailure(building.Vacate());
  // Templates and their copies are for tests, whose databases never have to outlive a
  // crash of the machine: without forced writes a fixture no longer waits on the disk for
  // each page its statements write, which was most of its time.
  BuildFromScripts(building.Path(), scriptPaths, false);
  ThrowOnFailure(building.Commit(OnExisting::Replace));
  return model;
}

}  // namespace

void CreateDatabaseFromScripts(const std::string& path, const std::vector<std::string>& scriptPaths,
                               const std::string& templateFolder) {
  if (templateFolder.empty()) return BuildFromScripts(path, scriptPaths, true);
  const std::string model = TemplateFor(scriptPaths, templateFolder);
  std::error_code error;
  if (!fs::copy_file(model, path, fs::copy_options::none, error))
    throw std::runtime_error("cannot copy the template " + model + " to " + path + ": " + error.message());
}

}  // namespace demo
