/*
 * Tests ZipStreamWriter, which builds an archive from entries fed through file descriptors and
 * makes it appear only on Commit. Each test calls Open, then adds each entry through
 * AddThroughPipe, where a second thread writes the content into a pipe in pieces of up to 70 000
 * bytes, and finally Commit. DropLast removes the entry just added. The result is checked with
 * unzip and 7z. SIGPIPE is ignored during each test, so a producer whose entry was refused gets a
 * write error instead of killing the process.
 */
#include "archive/ZipStreamWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "support/LocalTools.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using Engine = ParallelDeflate::Engine;

// A dump-like text with incompressible stretches, as much as asked.
std::string DumpBytes(std::size_t size, unsigned seed) {
  // A fixed seed gives the same bytes on every run; each 400th row adds 2 000 generator bytes,
  // which barely compress.
  std::mt19937 generator(seed);
  std::string bytes;
  for (int row = 0; bytes.size() < size; ++row) {
    bytes += "VENDA " + std::to_string(generator() % 100000) + ";CLIENTE " + std::to_string(row % 977) + ";\n";
    if (row % 400 == 0)
      for (int i = 0; i < 2000; ++i) bytes += static_cast<char>(generator());
  }
  bytes.resize(size);
  return bytes;
}

class ZipStreamWriterTest : public ::testing::Test {
 protected:
  // A refused entry leaves its producer writing into a closed pipe: EPIPE, not a signal.
  void SetUp() override { FPreviousSigpipe = signal(SIGPIPE, SIG_IGN); }
  // Restores the handler saved in SetUp, so later tests see SIGPIPE as before.
  void TearDown() override { signal(SIGPIPE, FPreviousSigpipe); }

  // Adds content as the entry name through a pipe that another thread fills, in pieces,
  // as a running dump does.
  bool AddThroughPipe(ZipStreamWriter& writer, const std::string& name, const std::string& content,
                      std::uint64_t sizeHint, std::string& error) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // The producer owns the write end; closing it gives Add end of file. A failed write, as when
    // the read end is closed, stops the producer early.
    std::thread producer([&content, fd = fds[1]] {
      for (std::size_t at = 0; at < content.size();) {
        const ssize_t n = write(fd, content.data() + at, std::min<std::size_t>(content.size() - at, 70000));
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      close(fd);
    });
    const bool added = writer.Add(name, fds[0], sizeHint, 1684057805, error);
    // The read end is closed before the join, so a producer still blocked on a full pipe gets
    // EPIPE and can finish.
    close(fds[0]);
    producer.join();
    return added;
  }

  // unzip -t and 7z t both read every entry back and check its CRC.
  void ExpectStandardToolsAccept(const std::string& archive) {
    const ProcessResult unzip = RunTool("unzip", {"-t", "-qq", archive});
    EXPECT_TRUE(unzip.Succeeded()) << unzip.StdOutTail << unzip.StdErrTail;
    const ProcessResult sevenZip = RunTool("7z", {"t", archive});
    EXPECT_TRUE(sevenZip.Succeeded()) << sevenZip.StdOutTail;
  }

  std::string Extract(const std::string& archive, const std::string& name) {
    return RunTool("unzip", {"-p", archive, name}).StdOut;
  }

  TempFolder Temp;

 private:
  sighandler_t FPreviousSigpipe = SIG_DFL;
};

TEST_F(ZipStreamWriterTest, PipedEntriesOfUnknownOrHintedSizeReadBackWhole) {
  struct Case {
    const char* name;
    Engine engine;
    std::uint64_t hint;  // the local header takes ZIP64 fields without one
  };
  const Case cases[] = {
      {"libdeflate, size unknown", Engine::Libdeflate, ZipStreamWriter::kUnknownSize},
      {"libdeflate, size hinted", Engine::Libdeflate, 16u << 20},
      {"zlib, size unknown", Engine::Zlib, ZipStreamWriter::kUnknownSize},
  };
  const std::string dados = DumpBytes((5u << 20) + 12345, 1), xml = DumpBytes(700000, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string archive = Temp.Path() + "Terça.zip";
    // Every case writes the same path, and the check before Commit needs the archive to be absent.
    fs::remove(archive);
    ZipOptions options;
    options.Engine = c.engine;
    options.Workers = 2;
    ZipStreamWriter writer(archive, options);
    std::string error;
    ASSERT_TRUE(writer.Open(error)) << error;
    ASSERT_TRUE(AddThroughPipe(writer, "DADOS.FBK", dados, c.hint, error)) << error;
    // After the first entry, BytesRead equals the number of bytes piped in.
    EXPECT_EQ(writer.BytesRead(), dados.size());
    ASSERT_TRUE(AddThroughPipe(writer, "XML.FBK", xml, c.hint, error)) << error;
    EXPECT_FALSE(fs::exists(archive)) << "the archive appears only once complete";
    ASSERT_TRUE(writer.Commit(error)) << error;

    ExpectStandardToolsAccept(archive);
    // -Z1 lists only the names, one per line, in archive order.
    EXPECT_EQ(RunTool("unzip", {"-Z1", archive}).StdOut, "DADOS.FBK\nXML.FBK\n");
    EXPECT_TRUE(Extract(archive, "DADOS.FBK") == dados);
    EXPECT_TRUE(Extract(archive, "XML.FBK") == xml);
    ASSERT_EQ(writer.Entries().size(), 2u);
    EXPECT_EQ(writer.Entries()[0].LocalZip64, c.hint == ZipStreamWriter::kUnknownSize);
  }
}

TEST_F(ZipStreamWriterTest, ADroppedEntryLeavesTheArchiveAsItWasBeforeIt) {
  const std::string archive = Temp.Path() + "Terça.zip";
  const std::string dados = DumpBytes(3u << 20, 3);
  ZipStreamWriter writer(archive);
  std::string error;
  ASSERT_TRUE(writer.Open(error)) << error;
  ASSERT_TRUE(AddThroughPipe(writer, "DADOS.FBK", dados, ZipStreamWriter::kUnknownSize, error)) << error;
  // A dump cut short: its producer failed after writing part of it.
  ASSERT_TRUE(AddThroughPipe(writer, "XML.FBK", DumpBytes(2u << 20, 4), ZipStreamWriter::kUnknownSize, error));
  // The entry added last is the one under way, so it can be dropped once; the second DropLast
  // finds nothing it may remove.
  ASSERT_TRUE(writer.DropLast(error)) << error;
  EXPECT_FALSE(writer.DropLast(error)) << "only the entry under way may go";
  ASSERT_TRUE(writer.Commit(error)) << error;

  ExpectStandardToolsAccept(archive);
  EXPECT_EQ(RunTool("unzip", {"-Z1", archive}).StdOut, "DADOS.FBK\n");
  EXPECT_TRUE(Extract(archive, "DADOS.FBK") == dados);
}

TEST_F(ZipStreamWriterTest, AnArchiveNeverCommittedLeavesNothing) {
  const std::string archive = Temp.Path() + "Terça.zip";
  {
    ZipStreamWriter writer(archive);
    std::string error;
    ASSERT_TRUE(writer.Open(error)) << error;
    ASSERT_TRUE(AddThroughPipe(writer, "DADOS.FBK", DumpBytes(1u << 20, 5), 0, error)) << error;
    // A second entry with a name already in the archive is refused, and the error text says so.
    EXPECT_FALSE(AddThroughPipe(writer, "DADOS.FBK", "again", 0, error));
    EXPECT_NE(error.find("mesmo nome"), std::string::npos) << error;
  }
  // Leaving scope without Commit must leave the temp folder empty: no archive and no partial file.
  EXPECT_TRUE(fs::is_empty(Temp.Path()));
}

}  // namespace
