/*
 * Checks that StartDetached runs a program in the folder that holds it, in a new session, with its
 * arguments passed through unchanged. A shell script records what it received, and the test
 * compares that record with what was expected. A missing program must fail and name its path in
 * the error text.
 */
#include "platform/DetachedProcess.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Waits for a file the child writes last; empty after five seconds.
std::string WaitForFile(const std::string& path) {
  for (int i = 0; i < 50 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return ReadFileText(path);
}

TEST(StartDetachedTest, RunsTheProgramInItsFolderAndSessionWithTheArgumentsAsTheyStand) {
  TempFolder folder;
  // The space in the program's name checks that the path is never split on whitespace.
  const std::string program = folder.Path() + "qr Install";
  // The script adds its working folder (with a trailing slash, to match folder.Path()) and field 6
  // of /proc/$$/stat, its session id, to its arguments. It writes to a temporary name and then
  // renames, so that WaitForFile only sees a complete record.
  WriteFileText(program,
                "#!/bin/sh\n"
                "set -- \"$@\" \"$(pwd)/\" \"$(cut -d' ' -f6 /proc/$$/stat)\"\n"
                "printf '%s\\n' \"$@\" > record.tmp && mv record.tmp record\n");
  // Without the execute bit the start would fail instead of running the script.
  fs::permissions(program, fs::perms(0755));

  std::string error;
  // The arguments are a leading dash, an embedded space, shell metacharacters and an empty string.
  // Each must arrive as one argument, unexpanded and not dropped.
  ASSERT_TRUE(StartDetached(program, {"-2", "a b", "$HOME;", ""}, error)) << error;
  // Arguments, current folder, and a session of its own (its id is the child's pid, not ours).
  const std::string record = WaitForFile(folder.Path() + "record");
  const std::string expected = "-2\na b\n$HOME;\n\n" + folder.Path() + "\n";
  ASSERT_EQ(record.substr(0, expected.size()), expected) << record;
  EXPECT_NE(record.substr(expected.size()), std::to_string(::getsid(0)) + "\n") << record;
}

TEST(StartDetachedTest, AMissingProgramIsReportedAndNothingRuns) {
  TempFolder folder;
  std::string error;
  EXPECT_FALSE(StartDetached(folder.Path() + "qrInstall", {"-2"}, error));
  EXPECT_NE(error.find("qrInstall"), std::string::npos) << error;
}

}  // namespace
