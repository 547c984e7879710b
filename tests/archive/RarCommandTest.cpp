/*
 * Tests RarCommand, which carries out a rar-style "a" command line by running a zip program.
 * SplitArguments turns the text into words and Parse accepts a fixed switch set, refusing anything
 * else with rarUsage. ArchivePath adds ".zip" when needed, and Run writes the volumes and returns
 * their paths. The helpers Archive and Refusal chain parse and run, while Content and
 * ExtractWith7z compare folders and extracted bytes. The last test runs the built tool as a
 * separate process to check its exit statuses, its stderr and that its stdout stays empty.
 */
#include "archive/RarCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "archive/RandomBytes.h"
#include "platform/ProcessRunner.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

// Lists only the top level of the folder. The names are sorted so that comparisons do not depend
// on the directory iteration order.
Names Content(const std::string& folder) {
  Names names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Every file 7z extracts from the archive (a split set is read from its last volume),
// by its stored name.
std::map<std::string, std::string> ExtractWith7z(const std::string& archive) {
  TempFolder out;
  // -y answers 7z's prompts, so the run never waits for input. A failed extraction is only
  // recorded by the EXPECT, and the map still returns whatever was extracted.
  const ProcessResult result = RunProcess({"7z", {"x", "-y", "-o" + out.Path(), archive}, {}, true});
  EXPECT_TRUE(result.Succeeded()) << result.StdOut << result.StdErrTail;
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(out.Path()))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), out.Path()).string()] = ReadFileText(entry.path().string());
  return files;
}

// The zip parameter is the program Run invokes, which lets a test substitute a script that fails
// on purpose. The result is the list of volume paths in the order Run returns them.
std::vector<std::string> Archive(const std::string& text, const std::string& zip = "zip") {
  return RarCommand::Parse(SplitArguments(text)).Run(zip);
}

// Returns the RarError code, or rarOk when parse and run both finished. An exception of any other
// type propagates and fails the test.
RarExit Refusal(const std::string& text, const std::string& zip = "zip") {
  try {
    Archive(text, zip);
  } catch (const RarError& e) {
    return e.Code();
  }
  return rarOk;
}

// Runs of blanks and tabs separate words. Quotes may open and close inside a word and are dropped,
// so pre"fixo e"sufixo becomes the single word "prefixo esufixo". An empty pair gives an empty
// word, and an unclosed quote runs to the end of the text. A backslash is literal even before a
// quote, so "D:\x y\" keeps its trailing backslash.
TEST(RarCommandTest, SplitArgumentsReadsQuotedWordsWithoutTheirQuotes) {
  const std::pair<std::string, Names> cases[] = {
      {"a -inul -ep -df -afzip -v25000k \"/docs/Loja Ltda/Backup/2024/05/15/20240515100500/20240515100500\" "
       "\"/docs/Loja Ltda/Backup/2024/05/15/20240515100500/\"",
       {"a", "-inul", "-ep", "-df", "-afzip", "-v25000k",
        "/docs/Loja Ltda/Backup/2024/05/15/20240515100500/20240515100500",
        "/docs/Loja Ltda/Backup/2024/05/15/20240515100500/"}},
      // The monthly closing's: four blanks between the archive and the group folder.
      {"a -inul -r -ep -afzip \"/srv/Temp/202402/202402 NFe Autorizadas\"    \"/srv/Temp/202402/202402 NFe "
       "Autorizadas/\"",
       {"a", "-inul", "-r", "-ep", "-afzip", "/srv/Temp/202402/202402 NFe Autorizadas",
        "/srv/Temp/202402/202402 NFe Autorizadas/"}},
      {"  a\t-ep   x  ", {"a", "-ep", "x"}},
      {"\"\" b", {"", "b"}},
      {"pre\"fixo e\"sufixo", {"prefixo esufixo"}},
      {"a \"sem fim", {"a", "sem fim"}},
      {"C:\\Pasta\\ \"D:\\x y\\\"", {"C:\\Pasta\\", "D:\\x y\\"}},
      {"", {}},
  };
  for (const auto& [text, words] : cases) EXPECT_EQ(SplitArguments(text), words) << text;
}

TEST(RarCommandTest, ParseTakesTheKnownSwitchesAndRefusesEverythingElse) {
  // -v40960k yields VolumeKiB 40960. The archive "/t/arq" gains ".zip", and the source keeps its
  // trailing slash.
  const RarCommand command = RarCommand::Parse(SplitArguments("a -inul -r -ep -df -afzip -v40960k /t/arq /t/"));
  EXPECT_TRUE(command.Quiet);
  EXPECT_TRUE(command.Recurse);
  EXPECT_TRUE(command.BareNames);
  EXPECT_TRUE(command.DeleteSources);
  EXPECT_EQ(command.VolumeKiB, 40960u);
  EXPECT_EQ(command.ArchivePath(), "/t/arq.zip");
  EXPECT_EQ(command.Sources, Names{"/t/"});

  // "--" ends the switches, so "-nome.zip" is taken as the archive name. With no switches, every
  // flag stays false and VolumeKiB stays 0.
  const RarCommand plain = RarCommand::Parse(SplitArguments("a -afzip -- -nome.zip x"));
  EXPECT_FALSE(plain.Quiet || plain.Recurse || plain.BareNames || plain.DeleteSources || plain.VolumeKiB);
  EXPECT_EQ(plain.Archive, "-nome.zip");

  // Among the refusals: an unknown command letter; switches in the wrong case (-R, -EP); a missing
  // -afzip; a volume size without a k suffix or without digits; 63k, while 64k is accepted below;
  // a size too long for the field; a ".bak" archive; no source; no archive; and an archive path
  // ending in a slash.
  for (const char* text : {"", "x -afzip a.zip f", "a -afzip -R a.zip f", "a -afzip -EP a.zip f", "a -ep a.zip f",
                           "a -afzip -v25000 a f", "a -afzip -v25m a f", "a -afzip -vk a f", "a -afzip -v63k a f",
                           "a -afzip -v99999999999999999999k a f", "a -afzip -v100k a.bak f", "a -afzip a.zip",
                           "a -afzip", "a -afzip /pasta/ f"}) {
    try {
      RarCommand::Parse(SplitArguments(text));
      ADD_FAILURE() << "accepted: " << text;
    } catch (const RarError& e) {
      EXPECT_EQ(e.Code(), rarUsage) << text;
    }
  }
}

TEST(RarCommandTest, ZipIsAddedOnlyToAnArchiveNameWithoutExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/b/Terça", "/b/Terça.zip"},       {"/b/x.zip", "/b/x.zip"},     {"/b/x.tar", "/b/x.tar"},
      {"/b.d/20240515", "/b.d/20240515.zip"}, {"/b/../c/y", "/c/y.zip"}, {"/b/.oculto", "/b/.oculto.zip"},
  };
  // ".zip" is added only when the last component has no extension. A dot in a parent folder does
  // not count, ".." is resolved lexically ("/b/../c/y" becomes "/c/y.zip"), and a name that starts
  // with a dot, such as ".oculto", has no extension under std::filesystem rules.
  for (const auto& [given, path] : cases) {
    RarCommand command;
    command.Archive = given;
    EXPECT_EQ(command.ArchivePath(), path) << given;
  }
}

// The backup's own use: the archive is named inside the dump folder it packs.
TEST(RarCommandTest, ADumpFolderBecomesSplitVolumesThat7zExtractsIntoTheSameFiles) {
  TempFolder temp;
  const std::string dump = temp.Path() + "Terça/";
  // 150 KiB plus 80 KiB of incompressible bytes is more than three 64 KiB volumes and less than
  // four. That gives .z01 to .z03 plus the final .zip.
  const std::string dados = RandomBytes(150 * 1024, 1), xml = RandomBytes(80 * 1024, 2);
  WriteFileText(dump + "DADOS.FBK", dados);
  WriteFileText(dump + "XML.FBK", xml);

  // The archive is named inside the very folder it packs, yet the extraction below shows that only
  // the two dumps are stored. -df removes those dumps afterwards.
  const auto volumes = Archive("a -inul -ep -df -afzip -v64k \"" + dump + "Terça\" \"" + dump + "\"");

  // Numbered volumes come first and the .zip comes last, which is the volume a split set is read
  // from.
  EXPECT_EQ(volumes, (Names{dump + "Terça.z01", dump + "Terça.z02", dump + "Terça.z03", dump + "Terça.zip"}));
  EXPECT_EQ(Content(dump), (Names{"Terça.z01", "Terça.z02", "Terça.z03", "Terça.zip"}))
      << "the dumps are gone and the folder holding the volumes stays";
  for (const std::string& volume : volumes) {
    // Every volume is owner read/write only, 0600.
    EXPECT_EQ(fs::status(volume).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    if (volume != volumes.back()) {
      // Every volume but the last is exactly 64 KiB; the last one holds the remainder.
      EXPECT_EQ(fs::file_size(volume), 64u * 1024) << volume;
    }
  }
  EXPECT_EQ(ExtractWith7z(dump + "Terça.zip"),
            (std::map<std::string, std::string>{{"DADOS.FBK", dados}, {"XML.FBK", xml}}));
}

// The cloud upload's use: a ".zip" name and the folder named without its delimiter.
TEST(RarCommandTest, WhatFitsInOneVolumeIsOneZipFileWithoutNumberedVolumes) {
  TempFolder temp;
  const std::string folder = temp.Path() + "20240515100500";
  const std::string copy = RandomBytes(40 * 1024, 3);
  WriteFileText(folder + "/20240515100500.zip", copy);

  // 40 KiB is far below 40960 KiB, so the result is a single file with no .z01. The name already
  // ends in ".zip", so no second extension is added, and the folder is given without its trailing
  // slash.
  const auto volumes =
      Archive("a -ep -df -afzip -v40960k \"" + folder + "/20240515100500P.zip\" \"" + folder + "\"");

  EXPECT_EQ(volumes, Names{folder + "/20240515100500P.zip"});
  // -df removed the packed copy, so only the new archive is left in the folder.
  EXPECT_EQ(Content(folder), Names{"20240515100500P.zip"});
  EXPECT_EQ(ExtractWith7z(folder + "/20240515100500P.zip"),
            (std::map<std::string, std::string>{{"20240515100500.zip", copy}}));
}

TEST(RarCommandTest, FoldersAreAddedWholeUnderBareNamesOrTheirPaths) {
  TempFolder temp;
  const std::string tree = temp.Path() + "arvore/";
  const auto plant = [&] {
    WriteFileText(tree + "a.txt", "a");
    WriteFileText(tree + "sub/b.txt", "b");
    WriteFileText(tree + "sub/mais/c [1]*?.txt", "c");
    fs::create_directories(tree + "vazia");
  };
  fs::create_directories(temp.Path() + "saida");

  plant();
  Archive("a -afzip \"" + temp.Path() + "saida/caminhos\" \"" + tree + "\"");
  // Without -ep an entry keeps the path of its folder, minus the root. For a tree at /t/arvore/
  // this gives "t/arvore/". The file name with brackets, '*' and '?' is stored as it is, not read
  // as a pattern.
  const std::string stored = fs::path(tree).relative_path().string();
  EXPECT_EQ(ExtractWith7z(temp.Path() + "saida/caminhos.zip"),
            (std::map<std::string, std::string>{
                {stored + "a.txt", "a"}, {stored + "sub/b.txt", "b"}, {stored + "sub/mais/c [1]*?.txt", "c"}}));
  EXPECT_TRUE(fs::exists(tree + "sub/mais/c [1]*?.txt")) << "nothing removed without -df";

  // -ep flattens the nested files to their bare names. -df then removes the whole tree, including
  // the empty "vazia" folder.
  Archive("a -ep -df -afzip \"" + temp.Path() + "saida/nomes\" \"" + tree + "\"");
  EXPECT_EQ(ExtractWith7z(temp.Path() + "saida/nomes.zip"),
            (std::map<std::string, std::string>{{"a.txt", "a"}, {"b.txt", "b"}, {"c [1]*?.txt", "c"}}));
  EXPECT_FALSE(fs::exists(tree)) << "the emptied folders go with their files";
  EXPECT_EQ(Content(temp.Path() + "saida"), (Names{"caminhos.zip", "nomes.zip"}));
}

TEST(RarCommandTest, ARefusedOrFailedRunLeavesEveryFileAsItWas) {
  TempFolder temp;
  const std::string folder = temp.Path() + "dump/";
  const std::string failingZip = temp.Path() + "zip-falha";
  // The script imitates a zip that writes a partial "B.zip" and "B.z01" for its archive argument
  // and then fails with status 15. Run must report rarFatal and leave neither file behind.
  WriteFileText(failingZip, "#!/bin/sh\nfor a; do case \"$a\" in *.zip) printf x > \"$a\"; printf x > \"${a%.zip}.z01\";; "
                            "esac; done\necho 'zip I/O error: No space left on device' >&2\nexit 15\n");
  fs::permissions(failingZip, fs::perms::owner_all);
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // in the dump folder
    std::string text;
    std::string zip;
    RarExit code;
  };
  const std::string add = "a -ep -df -afzip -v64k \"" + folder + "B\" ";
  // A missing source, or a folder with nothing in it, gives rarNoFiles. An existing B.zip, a
  // leftover B.z01 and two files whose bare names collide under -ep are refused with rarFatal
  // instead of being overwritten or merged.
  const Case cases[] = {
      {"a source that does not exist", {{"DADOS.FBK", "d"}}, add + "\"" + folder + "\" \"" + temp.Path() + "nada\"",
       "zip", rarNoFiles},
      {"nothing to add", {}, add + "\"" + folder + "\"", "zip", rarNoFiles},
      {"an archive that exists", {{"DADOS.FBK", "d"}, {"B.zip", "antigo"}}, add + "\"" + folder + "\"", "zip",
       rarFatal},
      {"a volume left by an earlier run", {{"DADOS.FBK", "d"}, {"B.z01", "antigo"}}, add + "\"" + folder + "\"",
       "zip", rarFatal},
      {"two files under one bare name", {{"DADOS.FBK", "d"}, {"sub/DADOS.FBK", "e"}}, add + "\"" + folder + "\"",
       "zip", rarFatal},
      {"zip failing midway", {{"DADOS.FBK", "d"}}, add + "\"" + folder + "\"", failingZip, rarFatal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from only its own files, so leftovers from an earlier case cannot hide a
    // change.
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& [name, text] : c.files) WriteFileText(folder + name, text);
    const Names before = Content(folder);

    EXPECT_EQ(Refusal(c.text, c.zip), c.code);

    // The listing and every file's content must be unchanged. A refused or failed run must neither
    // delete sources under -df nor leave partial volumes behind.
    EXPECT_EQ(Content(folder), before);
    for (const auto& [name, text] : c.files) EXPECT_EQ(ReadFileText(folder + name), text) << name;
  }
}

TEST(RarToolTest, TheToolAnswersWithWinRARsExitStatusesAndAMessageUnlessSilenced) {
  // The tool is looked up two folders above the running test binary, found through Linux's
  // /proc/self/exe link.
  const std::string tool =
      (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools/rar/TirselRar").string();
  ASSERT_TRUE(fs::exists(tool)) << tool << ": TirselRar is built beside the tests";
  TempFolder temp;
  WriteFileText(temp.Path() + "dump/DADOS.FBK", "dump");
  struct Case {
    Names arguments;
    int exitCode;
    const char* message;  // the start of stderr, empty for none
  };
  // An unknown switch gives the usage status and a message that names it. -inul silences that
  // message but keeps the status. A missing source gives the no-files status, and a successful run
  // exits 0 with nothing on stderr.
  const Case cases[] = {
      {{"a", "-afzip", "-m5", temp.Path() + "x", temp.Path() + "dump/"}, rarUsage, "TirselRar: unknown switch -m5"},
      {{"a", "-inul", "-afzip", "-m5", temp.Path() + "x", temp.Path() + "dump/"}, rarUsage, ""},
      {{"a", "-afzip", temp.Path() + "x", temp.Path() + "nada"}, rarNoFiles, "TirselRar: cannot find"},
      {{"a", "-ep", "-df", "-afzip", temp.Path() + "x", temp.Path() + "dump/"}, rarOk, ""},
  };
  for (const Case& c : cases) {
    const ProcessResult result = RunProcess({tool, c.arguments, {}, true});
    ASSERT_TRUE(result.Started) << result.Error;
    EXPECT_EQ(result.ExitCode, c.exitCode) << c.arguments[2];
    const std::string message = c.message;
    // A non-empty message is compared only with the start of stderr, while an empty one requires
    // stderr to be entirely empty.
    EXPECT_EQ(message.empty() ? result.StdErrTail : result.StdErrTail.substr(0, message.size()), message)
        << result.StdErrTail;
    EXPECT_EQ(result.StdOut, "");
  }
  // Only the last case succeeded, so x.zip holds the dump under its bare name, and -df removed the
  // whole dump folder.
  EXPECT_EQ(ExtractWith7z(temp.Path() + "x.zip"), (std::map<std::string, std::string>{{"DADOS.FBK", "dump"}}));
  EXPECT_FALSE(fs::exists(temp.Path() + "dump"));
}

}  // namespace
