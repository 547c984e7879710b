/*
 * Tests AtomicFile, which writes to a temporary beside the target and publishes it on Commit by
 * renaming it. OnExisting::Refuse keeps an existing name and Replace takes its place. The tests
 * cover cleanup by Discard, by the destructor or after a failure, and a mode that the umask does
 * not change. They check that links at either name are not followed, that a full disk fails
 * cleanly, and that files can be made relative to an open folder descriptor. Vacate, the
 * temporary-name pattern, RenameAndSyncFolder and SyncFile are also covered. FolderContent proves
 * no temporary remains, ModeOf reads permission bits without following links, and ScopedUmask
 * confines umask changes to one scope.
 */
#include "common/AtomicFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

// Sorted, so the result can be compared with a Names literal whatever order the directory gives.
Names FolderContent(const std::string& folder) {
  Names names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// lstat reports a link itself rather than what it points to. The mask keeps setuid, setgid and
// sticky bits too. EXPECT is used because ASSERT cannot appear in a function that returns a value.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The umask is per process, so the destructor puts back the previous value and later cases and
// tests start from it.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : FPrevious(::umask(mask)) {}
  ~ScopedUmask() { ::umask(FPrevious); }

 private:
  mode_t FPrevious;
};

// The values run from 0 to 250, and index 0 gives a NUL byte, so content with embedded zeros is
// written too. A size of 0 gives the empty string.
std::string Bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919) % 251);
  return bytes;
}

class AtomicFileTest : public ::testing::Test {
 protected:
  TempFolder Temp;
  // Built from Temp, which is declared first and so already constructed.
  std::string Target = Temp.Path() + "Config.ini";
};

TEST_F(AtomicFileTest, CommitPublishesTheWholeContentWithExactlyTheModeAskedWhateverTheUmask) {
  struct Case {
    const char* name;
    mode_t umask;
    mode_t mode;
    bool existing;
    OnExisting how;
    std::size_t size;
  };
  // With umask 077, a plain open asking 0644 would give 0600, and with 000, 0600 stays 0600
  // anyway. Each case expects exactly the mode asked. 3 * 1024 * 1024 + 17 is odd, so the two
  // halves written below differ by one byte: 1572872 and 1572873.
  const Case cases[] = {
      {"restrictive umask cannot narrow", 077, 0644, false, OnExisting::Refuse, 10},
      {"permissive umask cannot widen", 000, 0600, false, OnExisting::Replace, 3 * 1024 * 1024 + 17},
      {"usual umask, replacing a file", 022, 0640, true, OnExisting::Replace, 64 * 1024},
      {"an empty file", 027, 0400, true, OnExisting::Replace, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Target);
    // The older text is longer than the 10-byte and empty cases, so any leftover byte of it would
    // show in the comparison at the end.
    if (c.existing) WriteFileText(Target, "the older content, longer than some of the new ones");
    const ScopedUmask mask(c.umask);
    const std::string content = Bytes(c.size);
    {
      AtomicFile file;
      ASSERT_TRUE(file.Create(Target, c.mode)) << c.name;
      EXPECT_TRUE(file.IsOpen());
      EXPECT_EQ(fs::path(file.Path()).parent_path(), fs::path(Target).parent_path()) << "beside the target";
      EXPECT_TRUE(IsTemporaryName(file.TemporaryName())) << file.TemporaryName();
      EXPECT_EQ(ModeOf(file.Path()), c.mode) << "the temporary has the mode from the start";
      EXPECT_NE(::fcntl(file.Fd(), F_GETFD) & FD_CLOEXEC, 0) << "no child program inherits it";
      // Two Writes must append to each other. The halves come from substr, so an empty content
      // gives two empty writes.
      ASSERT_TRUE(file.Write(content.substr(0, content.size() / 2)));
      ASSERT_TRUE(file.Write(content.substr(content.size() / 2)));
      if (c.existing) {
        // Bytes never produces this ASCII text, so equality here would mean the target changed
        // before Commit.
        EXPECT_NE(ReadFileText(Target), content) << "the target is untouched until Commit";
      }
      // Commit closes the descriptor, so IsOpen is false and Fd is -1 afterwards, and an Ok result
      // carries no message.
      const Result committed = file.Commit(c.how);
      ASSERT_TRUE(committed) << committed.Message();
      EXPECT_TRUE(committed.Message().empty());
      EXPECT_TRUE(file.Committed());
      EXPECT_FALSE(file.IsOpen());
      EXPECT_EQ(file.Fd(), -1);
    }
    EXPECT_EQ(ReadFileText(Target), content);
    EXPECT_EQ(ModeOf(Target), c.mode);
    // Checked after the scope ends, so the destructor of a committed file removes neither the
    // target nor anything else.
    EXPECT_EQ(FolderContent(Temp.Path()), Names{"Config.ini"}) << "no temporary stays";
  }
}

TEST_F(AtomicFileTest, TheUmaskNarrowsTheModeOnlyWhenAsked) {
  const ScopedUmask mask(027);
  AtomicFile file;
  // 0777 with umask 027 gives 0777 & ~027 = 0750.
  ASSERT_TRUE(file.Create(Target, 0777, ModeRule::LessUmask));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(ModeOf(Target), 0750u);
}

TEST_F(AtomicFileTest, NoReplaceRefusesAnExistingTargetAndLeavesItUntouched) {
  WriteFileText(Target, "original");
  ::chmod(Target.c_str(), 0640);
  AtomicFile file;
  ASSERT_TRUE(file.Create(Target, 0600));
  ASSERT_TRUE(file.Write("new"));
  const std::string temporary = file.Path();
  // Refuse fails with EEXIST, and the message names both the temporary and the target.
  const Result refused = file.Commit(OnExisting::Refuse);
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.Message(), "Não foi possível mover " + temporary + " para " + Target + " (File exists)");
  EXPECT_EQ(ReadFileText(Target), "original");
  EXPECT_EQ(ModeOf(Target), 0640u);
  // The failed Commit removes the temporary and closes the file, so the Write and Commit that
  // follow fail.
  EXPECT_EQ(FolderContent(Temp.Path()), Names{"Config.ini"}) << "the temporary goes with the failure";
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.Write("more")) << "nothing is left to write to";
  EXPECT_FALSE(file.Commit()) << "nor to commit";
  EXPECT_EQ(ReadFileText(Target), "original");
}

TEST_F(AtomicFileTest, DestructionOrDiscardWithoutCommitLeavesNothing) {
  WriteFileText(Target, "original");
  // The first pass leaves cleanup to the destructor, and the second calls Discard explicitly. Two
  // entries mean the target plus the temporary.
  for (const bool discard : {false, true}) {
    SCOPED_TRACE(discard ? "Discard" : "destructor");
    {
      AtomicFile file;
      ASSERT_TRUE(file.Create(Target, 0644));
      ASSERT_TRUE(file.Write("half of a new"));
      EXPECT_EQ(FolderContent(Temp.Path()).size(), 2u);
      if (discard) {
        file.Discard();
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(FolderContent(Temp.Path()), Names{"Config.ini"});
      }
    }
    EXPECT_EQ(FolderContent(Temp.Path()), Names{"Config.ini"});
    EXPECT_EQ(ReadFileText(Target), "original");
  }
  {
    AtomicFile moved;
    {
      AtomicFile file;
      ASSERT_TRUE(file.Create(Target, 0644));
      // After the move, file's destructor must not remove the temporary that moved now owns. The
      // size check below proves it stays.
      moved = std::move(file);
    }
    EXPECT_EQ(FolderContent(Temp.Path()).size(), 2u) << "a moved-from object removes nothing";
    ASSERT_TRUE(moved.Write("moved"));
    ASSERT_TRUE(moved.Commit());
  }
  EXPECT_EQ(ReadFileText(Target), "moved");
}

TEST_F(AtomicFileTest, ALinkAtTheTargetIsNeverFollowed) {
  const std::string outside = Temp.Path() + "outside/secret";
  WriteFileText(outside, "outside");
  const std::string folder = Temp.Path() + "folder/";
  fs::create_directories(folder);
  const std::string target = folder + "DADOS.FBK";
  // One link points to an existing file outside the folder, and one dangles.
  for (const char* pointsAt : {"../outside/secret", "../outside/missing"}) {
    SCOPED_TRACE(pointsAt);
    fs::remove(target);
    fs::create_symlink(pointsAt, target);

    AtomicFile refused;
    ASSERT_TRUE(refused.Create(target, 0600));
    ASSERT_TRUE(refused.Write("dump"));
    // Refuse counts a dangling link as an existing name. Neither the link nor the file it points
    // to may change, and the missing file must not be created.
    EXPECT_FALSE(refused.Commit(OnExisting::Refuse)) << "a link, dangling or not, is something at the name";
    EXPECT_EQ(fs::read_symlink(target), pointsAt);
    EXPECT_EQ(ReadFileText(outside), "outside");
    EXPECT_FALSE(fs::exists(Temp.Path() + "outside/missing"));
    EXPECT_EQ(FolderContent(folder), Names{"DADOS.FBK"});

    AtomicFile replacing;
    ASSERT_TRUE(replacing.Create(target, 0600));
    ASSERT_TRUE(replacing.Write("dump"));
    // Replace renames over the link itself, so the outside file keeps its text and the missing one
    // is still not created.
    ASSERT_TRUE(replacing.Commit(OnExisting::Replace));
    EXPECT_FALSE(fs::is_symlink(target)) << "the link itself is replaced";
    EXPECT_EQ(ReadFileText(target), "dump");
    EXPECT_EQ(ReadFileText(outside), "outside");
    EXPECT_FALSE(fs::exists(Temp.Path() + "outside/missing"));
  }
}

// A file system of its own in a mount namespace private to this process, so it goes
// with the process whatever happens; false where the process may not mount.
bool MountSmallTmpfs(const std::string& folder) {
  // Static, so the unshare is attempted once per process. Making "/" private and recursive keeps
  // the later tmpfs mount from propagating outside this namespace.
  static const bool privateNamespace =
      ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  // The tmpfs holds 64 KiB, so the 256 KiB content below cannot fit.
  return privateNamespace && ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0700") == 0;
}

TEST_F(AtomicFileTest, AWriteThatDoesNotFitLeavesNeitherAChangedTargetNorATemporary) {
  const std::string folder = Temp.Path() + "small/";
  fs::create_directories(folder);
  if (!MountSmallTmpfs(folder)) GTEST_SKIP() << "this process may not mount a tmpfs";
  const std::string target = folder + "DADOS.FBK";
  WriteFileText(target, "the dump of last week");
  // 256 * 1024 = 262144 bytes, four times the tmpfs size.
  const std::string big = Bytes(256 * 1024);

  for (const bool copy : {false, true}) {
    SCOPED_TRACE(copy ? "CopyFrom" : "Write");
    AtomicFile file;
    ASSERT_TRUE(file.Create(target, 0600));
    const std::string temporary = file.Path();
    Result written = Result::Ok();
    if (copy) {
      const std::string source = Temp.Path() + "source";
      WriteFileText(source, big);
      const UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
      ASSERT_TRUE(in);
      // CopyFrom reads from a descriptor opened in the larger parent folder, so only the write to
      // the tmpfs runs out of space.
      written = file.CopyFrom(in.Get(), source);
    } else {
      written = file.Write(big);
    }
    // Either way, a failed write closes the file and removes the temporary. The old target stays,
    // and a later Commit has nothing to publish.
    EXPECT_FALSE(written);
    EXPECT_EQ(written.Message(), "Não foi possível gravar " + temporary + " (No space left on device)");
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(ReadFileText(target), "the dump of last week");
    EXPECT_EQ(FolderContent(folder), Names{"DADOS.FBK"});
  }
  ::umount2(folder.c_str(), MNT_DETACH);
}

TEST_F(AtomicFileTest, WorksRelativeToAnOpenFolderWhateverHappensToItsPath) {
  const std::string folder = Temp.Path() + "dest/sub";
  fs::create_directories(folder);
  const UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(folderFd);
  // The folder's path changes and a link takes its old place: the descriptor still
  // leads to the folder that was opened.
  const std::string moved = Temp.Path() + "moved";
  fs::rename(folder, moved);
  fs::create_directories(Temp.Path() + "elsewhere");
  // The old path now leads to "elsewhere", which must stay empty. Anything resolved by path
  // instead of by descriptor would land there.
  fs::create_directory_symlink(Temp.Path() + "elsewhere", folder);

  AtomicFile file;
  // The last argument only prefixes the paths shown by Path and Target, with "/" between. With ""
  // the Path is the bare temporary name.
  ASSERT_TRUE(file.Create(folderFd.Get(), "XML.FBK", 0640, "dest/sub"));
  EXPECT_EQ(file.Path(), "dest/sub/" + file.TemporaryName());
  EXPECT_EQ(file.Target(), "dest/sub/XML.FBK");
  ASSERT_TRUE(file.Write("xml"));
  ASSERT_TRUE(file.Commit(OnExisting::Refuse));
  EXPECT_EQ(ReadFileText(moved + "/XML.FBK"), "xml");
  EXPECT_EQ(ModeOf(moved + "/XML.FBK"), 0640u);
  EXPECT_EQ(FolderContent(moved), Names{"XML.FBK"});
  EXPECT_TRUE(FolderContent(Temp.Path() + "elsewhere").empty());
  // fcntl returns -1 on a closed descriptor, so Create and Commit must not close the folder
  // descriptor they were given.
  EXPECT_GE(::fcntl(folderFd.Get(), F_GETFD), 0) << "the caller's descriptor stays open";

  AtomicFile again;
  ASSERT_TRUE(again.Create(folderFd.Get(), "XML.FBK", 0640, ""));
  EXPECT_EQ(again.Path(), again.TemporaryName());
  ASSERT_TRUE(again.Write("newer"));
  // XML.FBK already exists from the first commit, so Refuse fails and the earlier content stays.
  EXPECT_FALSE(again.Commit(OnExisting::Refuse));
  EXPECT_EQ(ReadFileText(moved + "/XML.FBK"), "xml");
  EXPECT_EQ(FolderContent(moved), Names{"XML.FBK"});

  // An empty name, a dot name or a name with a separator is refused before anything is created, as
  // the final listing shows.
  for (const char* leaf : {"", ".", "..", "a/b"}) {
    AtomicFile bad;
    EXPECT_FALSE(bad.Create(folderFd.Get(), leaf, 0600, "dest")) << leaf;
    EXPECT_FALSE(bad.IsOpen());
  }
  EXPECT_EQ(FolderContent(moved), Names{"XML.FBK"});
}

TEST_F(AtomicFileTest, AProgramMayFillThePathOrReplaceTheFileThere) {
  WriteFileText(Target, "original");
  {
    // What gbak does with a file it is given: opens the path and writes; the mode stays.
    AtomicFile file;
    ASSERT_TRUE(file.Create(Target, 0600));
    // Writing through the path keeps the same inode, so the 0600 given at Create is what gets
    // published.
    WriteFileText(file.Path(), "written through the path");
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadFileText(Target), "written through the path");
    EXPECT_EQ(ModeOf(Target), 0600u);
  }
  {
    // A program that removes the file and makes a new one: the new one is published,
    // with the mode asked.
    const ScopedUmask mask(000);
    AtomicFile file;
    ASSERT_TRUE(file.Create(Target, 0600));
    fs::remove(file.Path());
    // With umask 000, the replacement file is made with 0666, as the next line checks. Commit
    // still publishes it with the 0600 asked.
    WriteFileText(file.Path(), "a new file at the name");
    EXPECT_EQ(ModeOf(file.Path()), 0666u);
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadFileText(Target), "a new file at the name");
    EXPECT_EQ(ModeOf(Target), 0600u);
  }
  {
    // A link put at the temporary's name is not followed, and not published.
    AtomicFile file;
    ASSERT_TRUE(file.Create(Target, 0600));
    fs::remove(file.Path());
    // A link at the temporary's name makes Commit fail. The target keeps the previous block's
    // content, and the link is removed.
    fs::create_symlink("/etc/passwd", file.Path());
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(ReadFileText(Target), "a new file at the name");
    EXPECT_EQ(FolderContent(Temp.Path()), Names{"Config.ini"});
  }
  EXPECT_EQ(FolderContent(Temp.Path()), Names{"Config.ini"});
}

TEST_F(AtomicFileTest, VacateLeavesTheNameToAProgramThatCreatesTheFileItself) {
  {
    AtomicFile file;
    ASSERT_TRUE(file.Create(Target, 0600));
    // Vacate closes the descriptor and removes the temporary, freeing the name for a program to
    // create with O_EXCL. If nothing is created there, Commit fails and no target appears.
    ASSERT_TRUE(file.Vacate());
    EXPECT_EQ(file.Fd(), -1);
    EXPECT_FALSE(fs::exists(file.Path()));
    EXPECT_FALSE(file.Commit()) << "nothing was made at the name";
    EXPECT_FALSE(fs::exists(Target));
  }
  {
    const ScopedUmask mask(022);
    AtomicFile file;
    ASSERT_TRUE(file.Create(Target, 0600));
    ASSERT_TRUE(file.Vacate());
    // 0660 under umask 022 gives 0640. After Vacate, Commit keeps that mode instead of imposing
    // the 0600 given at Create.
    const UniqueFd made(::open(file.Path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0660));
    ASSERT_TRUE(made);
    ASSERT_EQ(::write(made.Get(), "db", 2), 2);
    ASSERT_TRUE(file.Commit(OnExisting::Refuse));
    EXPECT_EQ(ReadFileText(Target), "db");
    EXPECT_EQ(ModeOf(Target), 0640u) << "the program's own mode";
  }
  {
    AtomicFile file;
    ASSERT_TRUE(file.Create(Target, 0600));
    ASSERT_TRUE(file.Vacate());
    // The destructor removes what the program left at the temporary's name, even without a Commit.
    WriteFileText(file.Path(), "a half-made database");
  }
  EXPECT_EQ(FolderContent(Temp.Path()), Names{"Config.ini"}) << "what the program made goes too";
}

TEST_F(AtomicFileTest, CreateFailsWithTheReason) {
  AtomicFile file;
  const Result missing = file.Create(Temp.Path() + "missing/Config.ini", 0600);
  EXPECT_FALSE(missing);
  // The message names the folder without the trailing separator, and no temporary is left behind.
  EXPECT_EQ(missing.Message(), "Não foi possível abrir a pasta " + Temp.Path() + "missing (No such file or directory)");
  EXPECT_FALSE(file.IsOpen());
  // Temp.Path() ends in a separator, so it has no file name part to use as a target.
  EXPECT_FALSE(file.Create(Temp.Path(), 0600)) << "a folder is no file name";
  EXPECT_EQ(FolderContent(Temp.Path()), Names{});
}

TEST(AtomicFileNames, OnlyOurTemporaryNamesMatch) {
  const std::string fresh = NewTemporaryName();
  EXPECT_TRUE(IsTemporaryName(fresh)) << fresh;
  // Fresh names begin with ".tirsel-", this process id and "-", and two calls give different
  // names.
  EXPECT_EQ(fresh.rfind(".tirsel-" + std::to_string(::getpid()) + "-", 0), 0u) << fresh;
  EXPECT_NE(NewTemporaryName(), fresh);
  for (const char* name : {".tirsel-1-0123456789abcdef.tmp", ".tirsel-4194304-ffffffffffffffff.tmp"})
    EXPECT_TRUE(IsTemporaryName(name)) << name;
  // The refused names cover another suffix or extension, an empty or non-digit id, uppercase hex,
  // seventeen hex digits, text after ".tmp" and a folder part.
  for (const char* name : {"", "Config.ini", "Config.ini.tmp", "DADOS.FBK.partial", ".tirsel-1-0123.part",
                           ".tirsel--0123456789abcdef.tmp", ".tirsel-x-0123456789abcdef.tmp",
                           ".tirsel-1-0123456789ABCDEF.tmp", ".tirsel-1-0123456789abcdef0.tmp",
                           ".tirsel-1-0123456789abcdef.tmp.zip", "a/.tirsel-1-0123456789abcdef.tmp"})
    EXPECT_FALSE(IsTemporaryName(name)) << name;
}

TEST_F(AtomicFileTest, RenameAndSyncFolderReplacesOrRefuses) {
  const std::string zip = Temp.Path() + "Terça.zip";
  const std::string old = Temp.Path() + "Terça.old";
  WriteFileText(zip, "this week");
  WriteFileText(old, "last week");
  // The paths contain "ç", so a non-ASCII name goes through unchanged, including in the message.
  const Result refused = RenameAndSyncFolder(zip, old, OnExisting::Refuse);
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.Message(), "Não foi possível mover " + zip + " para " + old + " (File exists)");
  EXPECT_EQ(ReadFileText(old), "last week");
  EXPECT_EQ(ReadFileText(zip), "this week");
  ASSERT_TRUE(RenameAndSyncFolder(zip, old, OnExisting::Replace));
  EXPECT_EQ(ReadFileText(old), "this week");
  EXPECT_FALSE(fs::exists(zip));
  // zip was moved by the previous call, so the rename fails with ENOENT.
  const Result missing = RenameAndSyncFolder(zip, old, OnExisting::Replace);
  EXPECT_EQ(missing.Message(), "Não foi possível mover " + zip + " para " + old + " (No such file or directory)");

  // SyncFile sets the mode given. Called on a link, it fails and leaves the linked file's mode as
  // it was.
  ASSERT_TRUE(SyncFile(old, 0600));
  EXPECT_EQ(ModeOf(old), 0600u);
  fs::create_symlink(old, zip);
  EXPECT_FALSE(SyncFile(zip, 0644)) << "a link is not followed";
  EXPECT_EQ(ModeOf(old), 0600u);
}

}  // namespace
