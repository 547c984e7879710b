#include "archive/ParallelDeflate.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>

#include "archive/RandomBytes.h"
#include "support/TempFolder.h"

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Text rows with an incompressible stretch now and then, so that chunks differ in how
// well they compress and finish at different times.
std::string MixedBytes(std::size_t size) {
  std::string bytes;
  for (int row = 0; bytes.size() < size; ++row) {
    bytes += "PRODUTO " + std::to_string(row * 7919 % 100003) + ";UN;" + std::to_string(row % 97) + ",90;\n";
    if (row % 500 == 0) bytes += RandomBytes(3000, static_cast<unsigned>(row));
  }
  bytes.resize(size);
  return bytes;
}

// Inflates a raw deflate stream; fails the test unless the stream ends exactly at its
// last byte.
std::string Inflate(const std::string& compressed) {
  z_stream stream{};
  EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
  std::string output;
  char buffer[65536];
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    output.append(buffer, sizeof buffer - stream.avail_out);
  }
  EXPECT_EQ(status, Z_STREAM_END);
  EXPECT_EQ(stream.avail_in, 0u) << "bytes after the end of the stream";
  inflateEnd(&stream);
  return output;
}

// A user id that nobody on the machine has, so a child given it is that user's only process.
constexpr uid_t kUnusedUserId = 4000000;

// Whether a child of this process can be held to a number of threads by the kernel: root
// gives the child a user id of its own, anyone else a user namespace of its own, where
// the count starts afresh. A namespace is refused to a process with several threads (the
// ThreadSanitizer's runtime has one) and where the system or a sandbox forbids it.
bool CanLimitThreadsOfAChild() {
  if (geteuid() == 0) return true;
  const pid_t child = fork();
  if (child == 0) _exit(unshare(CLONE_NEWUSER) == 0 ? 0 : 1);
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::size_t ThreadCount() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// From here on the process may start only `spare` threads more than it runs now; the
// kernel refuses the next one (EAGAIN). Returns what went wrong, empty when it worked.
std::string LimitThreads(std::size_t spare) {
  if (geteuid() == 0) {
    if (setgid(kUnusedUserId) != 0 || setuid(kUnusedUserId) != 0) return "setuid: " + std::string(strerror(errno));
  } else if (unshare(CLONE_NEWUSER) != 0) {
    return "unshare: " + std::string(strerror(errno));
  }
  const rlim_t threads = ThreadCount() + spare;
  const rlimit limit{threads, threads};
  if (setrlimit(RLIMIT_NPROC, &limit) != 0) return "setrlimit: " + std::string(strerror(errno));
  return {};
}

// The child of the thread-failure test: a deflater of three workers on a budget of two
// threads must fail with a clear error and give both threads back, so that one of two
// workers starts after it. Reports on stderr and returns the exit status.
int ThreeWorkersOnABudgetOfTwo(const std::string& inputPath, const std::string& input) {
  const auto failed = [](const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    return 1;
  };
  try {
    // Opened while the child still has the test's user.
    const int fd = open(inputPath.c_str(), O_RDONLY);
    if (fd < 0) return failed("open: " + std::string(strerror(errno)));
    // A sanitizer's runtime may start a thread of its own with the first one; it does so
    // now, so that the budget below is the deflater's alone.
    std::thread([] {}).join();
    if (const std::string error = LimitThreads(2); !error.empty()) return failed(error);

    try {
      ParallelDeflate three(6, 3, kChunk);
      return failed("three workers started on a budget of two threads");
    } catch (const std::system_error& e) {
      const std::string expected = "cannot start compression thread 3 of 3: " + std::system_category().message(EAGAIN);
      if (e.code() != std::errc::resource_unavailable_try_again || e.what() != expected)
        return failed(std::string("unexpected error: ") + e.what());
    }

    ParallelDeflate two(6, 2, kChunk);
    std::string compressed, error;
    ParallelDeflate::Result result;
    const bool compressedAll = two.Compress(
        fd,
        [&compressed](const unsigned char* data, std::size_t size) {
          compressed.append(reinterpret_cast<const char*>(data), size);
          return true;
        },
        result, error);
    if (!compressedAll) return failed("compress: " + error);
    if (Inflate(compressed) != input) return failed("the stream does not inflate to the input");
    return 0;
  } catch (const std::exception& e) {
    return failed(e.what());
  }
}

class ZipParallelDeflateTest : public ::testing::Test {
 protected:
  // Compresses content through a real file, as the archive writer does.
  bool Compress(ParallelDeflate& deflater, const std::string& content, std::string& compressed,
                ParallelDeflate::Result& result, std::string& error) {
    const std::string path = Temp.Path() + "input";
    WriteFileText(path, content);
    const int fd = open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    compressed.clear();
    const bool ok = deflater.Compress(
        fd,
        [&compressed](const unsigned char* data, std::size_t size) {
          compressed.append(reinterpret_cast<const char*>(data), size);
          return true;
        },
        result, error);
    close(fd);
    return ok;
  }

  TempFolder Temp;
};

// Both engines, on text and on incompressible input (libdeflate stores that in stored
// blocks, whose joining differs from that of compressed ones).
TEST_F(ZipParallelDeflateTest, StreamInflatesToTheInputAtEverySizeAroundChunkBoundaries) {
  const std::size_t sizes[] = {0, 1, kChunk - 1, kChunk, kChunk + 1, 5 * kChunk, 5 * kChunk + 3};
  for (const auto engine : {ParallelDeflate::Engine::Zlib, ParallelDeflate::Engine::Libdeflate})
  for (const bool random : {false, true})
  for (unsigned workers : {1u, 3u}) {
    ParallelDeflate deflater(6, workers, kChunk, engine);
    for (std::size_t size : sizes) {
      SCOPED_TRACE(std::string(engine == ParallelDeflate::Engine::Zlib ? "zlib" : "libdeflate") +
                   (random ? ", random" : ", mixed") + ", workers " + std::to_string(workers) + ", size " +
                   std::to_string(size));
      const std::string input = random ? RandomBytes(size, 11) : MixedBytes(size);
      std::string compressed, error;
      ParallelDeflate::Result result;
      ASSERT_TRUE(Compress(deflater, input, compressed, result, error)) << error;
      EXPECT_EQ(Inflate(compressed), input);
      EXPECT_EQ(result.Crc32, crc32_z(0, reinterpret_cast<const Bytef*>(input.data()), input.size()));
      EXPECT_EQ(result.InputBytes, size);
      EXPECT_EQ(result.OutputBytes, compressed.size());
    }
  }
}

TEST_F(ZipParallelDeflateTest, OutputDoesNotDependOnTheNumberOfWorkers) {
  const std::string input = MixedBytes(7 * kChunk + 11);
  for (const auto engine : {ParallelDeflate::Engine::Zlib, ParallelDeflate::Engine::Libdeflate}) {
    std::string one, four, error;
    ParallelDeflate::Result result;
    ParallelDeflate single(6, 1, kChunk, engine), several(6, 4, kChunk, engine);
    ASSERT_TRUE(Compress(single, input, one, result, error)) << error;
    ASSERT_TRUE(Compress(several, input, four, result, error)) << error;
    EXPECT_EQ(one, four);
  }
}

TEST_F(ZipParallelDeflateTest, ChunksReachBackIntoThePreviousChunk) {
  // A 16 KiB random block repeated: each chunk costs little only if it may refer to the
  // end of the chunk before it; compressed on their own, the ten chunks would each hold
  // a full copy of the block.
  const std::string block = RandomBytes(16 * 1024, 7);
  std::string input;
  while (input.size() < 10 * kChunk) input += block;
  std::string compressed, error;
  ParallelDeflate::Result result;
  ParallelDeflate deflater(6, 2, kChunk);
  ASSERT_TRUE(Compress(deflater, input, compressed, result, error)) << error;
  EXPECT_EQ(Inflate(compressed), input);
  EXPECT_LT(compressed.size(), 2 * block.size());
}

TEST_F(ZipParallelDeflateTest, RefusingSinkStopsTheRunAndTheObjectStaysUsable) {
  const std::string input = MixedBytes(9 * kChunk);
  const std::string path = Temp.Path() + "input";
  WriteFileText(path, input);
  ParallelDeflate deflater(6, 3, kChunk);

  const int fd = open(path.c_str(), O_RDONLY);
  int pieces = 0;
  ParallelDeflate::Result result;
  std::string error = "left over";
  EXPECT_FALSE(deflater.Compress(
      fd, [&pieces](const unsigned char*, std::size_t) { return ++pieces < 2; }, result, error));
  close(fd);
  EXPECT_EQ(pieces, 2);
  EXPECT_EQ(error, "");

  std::string compressed;
  ASSERT_TRUE(Compress(deflater, input, compressed, result, error)) << error;
  EXPECT_EQ(Inflate(compressed), input);
}

TEST_F(ZipParallelDeflateTest, ReadFailureIsReported) {
  ParallelDeflate deflater(6, 2, kChunk);
  const int fd = open(Temp.Path().c_str(), O_RDONLY | O_DIRECTORY);
  ParallelDeflate::Result result;
  std::string error;
  EXPECT_FALSE(deflater.Compress(
      fd, [](const unsigned char*, std::size_t) { return true; }, result, error));
  close(fd);
  EXPECT_EQ(error, std::system_category().message(EISDIR));
}

TEST_F(ZipParallelDeflateTest, AThreadThatCannotStartIsReportedOnceTheStartedOnesAreJoined) {
  if (!CanLimitThreadsOfAChild()) GTEST_SKIP() << "no way here to limit the threads of a child process";
  const std::string input = MixedBytes(5 * kChunk);
  const std::string path = Temp.Path() + "input";
  WriteFileText(path, input);
  // Threads still joinable when the constructor gives up would end the child through
  // std::terminate.
  EXPECT_EXIT(_exit(ThreeWorkersOnABudgetOfTwo(path, input)), ::testing::ExitedWithCode(0), "");
}

}  // namespace
