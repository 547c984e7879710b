#include "archive/ParallelDeflate.h"

#include "archive/LibdeflateChunk.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace {

// Deflate reaches back at most 32 KiB, so that much of the previous chunk primes the next
// one and the joined stream loses almost nothing against a single-thread one.
constexpr std::size_t kWindowBytes = 32 * 1024;

// A full sync flush marker (an empty stored block) and bit padding come on top of
// compressBound, which itself counts a zlib wrapper a raw stream does not have.
constexpr std::size_t kFlushMarginBytes = 16;

}  // namespace

struct ParallelDeflate::Chunk {
  explicit Chunk(std::size_t chunkBytes)
      : Input(new unsigned char[kWindowBytes + chunkBytes]), Output(compressBound(chunkBytes) + kFlushMarginBytes) {}

  unsigned char* Data() { return Input.get() + DictionaryBytes; }

  // The dictionary (the input just before this chunk), then this chunk's own input.
  std::unique_ptr<unsigned char[]> Input;
  std::size_t DictionaryBytes = 0;
  std::size_t DataBytes = 0;
  bool Last = false;
  std::vector<unsigned char> Output;
  std::size_t OutputBytes = 0;
  std::uint32_t Crc = 0;
  std::string Error;
  bool Done = false;  // guarded by FMutex while the chunk is queued or being compressed
};

ParallelDeflate::ParallelDeflate(int level, unsigned workers, std::size_t chunkBytes, Engine engine)
    : FLevel(level), FEngine(engine), FChunkBytes(std::max<std::size_t>(chunkBytes, 1)) {
  workers = std::max(workers, 1u);
  // Two chunks per worker keep every worker fed while the oldest chunk is being written;
  // two more hold the chunk read ahead to learn whether its predecessor is the last.
  const std::size_t chunks = 2 * std::size_t{workers} + 2;
  for (std::size_t i = 0; i < chunks; ++i) FChunks.push_back(std::make_unique<Chunk>(FChunkBytes));
  FWorkers.reserve(workers);
  // A constructor that throws runs no destructor, and a joinable thread that is destroyed
  // ends the program, so the workers already started are stopped here.
  try {
    for (unsigned i = 0; i < workers; ++i) FWorkers.emplace_back([this] { WorkerLoop(); });
  } catch (const std::system_error& e) {
    StopWorkers();
    throw std::system_error(e.code(), "cannot start compression thread " + std::to_string(FWorkers.size() + 1) +
                                          " of " + std::to_string(workers));
  } catch (...) {
    StopWorkers();
    throw;
  }
}

ParallelDeflate::~ParallelDeflate() { StopWorkers(); }

void ParallelDeflate::StopWorkers() {
  {
    std::lock_guard lock(FMutex);
    FStopping = true;
  }
  FWorkReady.notify_all();
  for (std::thread& worker : FWorkers) worker.join();
}

bool ParallelDeflate::Compress(int inputFd, const Sink& sink, Result& result, std::string& error,
                               std::atomic<std::uint64_t>* bytesRead) {
  result = {};
  error.clear();
  FNextRead = FNextWrite = 0;
  // Only a hint for the kernel's read-ahead; a pipe refuses it and is read all the same.
  posix_fadvise(inputFd, 0, 0, POSIX_FADV_SEQUENTIAL);
  if (ReadAndQueue(inputFd, sink, result, error, bytesRead)) {
    while (FNextWrite < FNextRead)
      if (!WriteOldest(sink, result, error)) break;
    if (FNextWrite == FNextRead) return true;
  }
  Abandon();
  return false;
}

// A chunk is handed to a worker only once the next read shows whether more input follows,
// because the last chunk must close the stream (Z_FINISH) and every other one must not.
// A read shorter than a chunk means the end was reached. Chunks are written out as soon
// as the ring has no free place for the next read.
bool ParallelDeflate::ReadAndQueue(int inputFd, const Sink& sink, Result& result, std::string& error,
                                   std::atomic<std::uint64_t>* bytesRead) {
  Chunk* pending = nullptr;
  for (;;) {
    if (FNextRead - FNextWrite == FChunks.size()) {
      if (!WriteOldest(sink, result, error)) return false;
      continue;
    }
    if (!ReadChunk(inputFd, FNextRead, error, bytesRead)) return false;
    Chunk& chunk = *FChunks[FNextRead % FChunks.size()];
    if (chunk.DataBytes == 0 && pending != nullptr) {
      Submit(*pending, true);
      return true;
    }
    ++FNextRead;
    if (pending != nullptr) Submit(*pending, false);
    pending = &chunk;
    if (chunk.DataBytes < FChunkBytes) {
      Submit(chunk, true);
      return true;
    }
  }
}

bool ParallelDeflate::ReadChunk(int inputFd, std::uint64_t sequence, std::string& error,
                                std::atomic<std::uint64_t>* bytesRead) {
  Chunk& chunk = *FChunks[sequence % FChunks.size()];
  chunk.DictionaryBytes = 0;
  if (sequence > 0) {
    // The previous chunk still holds its own dictionary right before its data, so the
    // last 32 KiB of input before this chunk are contiguous there even when it is short.
    Chunk& previous = *FChunks[(sequence - 1) % FChunks.size()];
    const std::size_t available = previous.DictionaryBytes + previous.DataBytes;
    chunk.DictionaryBytes = std::min(kWindowBytes, available);
    std::memcpy(chunk.Input.get(), previous.Input.get() + available - chunk.DictionaryBytes, chunk.DictionaryBytes);
  }
  chunk.DataBytes = 0;
  while (chunk.DataBytes < FChunkBytes) {
    const ssize_t got = read(inputFd, chunk.Data() + chunk.DataBytes, FChunkBytes - chunk.DataBytes);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = std::system_category().message(errno);
      return false;
    }
    if (got == 0) break;
    chunk.DataBytes += static_cast<std::size_t>(got);
    if (bytesRead) bytesRead->fetch_add(static_cast<std::uint64_t>(got), std::memory_order_relaxed);
  }
  return true;
}

void ParallelDeflate::Submit(Chunk& chunk, bool last) {
  chunk.Last = last;
  chunk.Error.clear();
  {
    std::lock_guard lock(FMutex);
    chunk.Done = false;
    FQueue.push_back(&chunk);
  }
  FWorkReady.notify_one();
}

bool ParallelDeflate::WriteOldest(const Sink& sink, Result& result, std::string& error) {
  Chunk& chunk = *FChunks[FNextWrite % FChunks.size()];
  {
    std::unique_lock lock(FMutex);
    FChunkDone.wait(lock, [&chunk] { return chunk.Done; });
  }
  if (!chunk.Error.empty()) {
    error = chunk.Error;
    return false;
  }
  result.Crc32 =
      static_cast<std::uint32_t>(crc32_combine(result.Crc32, chunk.Crc, static_cast<z_off_t>(chunk.DataBytes)));
  result.InputBytes += chunk.DataBytes;
  result.OutputBytes += chunk.OutputBytes;
  if (!sink(chunk.Output.data(), chunk.OutputBytes)) return false;
  ++FNextWrite;
  return true;
}

// Chunks still queued are dropped and those being compressed are waited for, so no
// worker touches a chunk once the next input starts reusing it.
void ParallelDeflate::Abandon() {
  std::unique_lock lock(FMutex);
  FQueue.clear();
  FChunkDone.wait(lock, [this] { return FBusyWorkers == 0; });
}

namespace {

// Compresses one chunk as a piece of a larger stream: ended on a byte boundary by a sync
// flush so the next piece can follow, or closed with Z_FINISH when it is the last.
std::string DeflateChunk(z_stream& stream, const unsigned char* dictionary, std::size_t dictionaryBytes,
                         unsigned char* data, std::size_t dataBytes, bool last, std::vector<unsigned char>& output,
                         std::size_t& outputBytes) {
  if (deflateReset(&stream) != Z_OK) return "deflateReset failed";
  if (dictionaryBytes > 0 && deflateSetDictionary(&stream, dictionary, static_cast<uInt>(dictionaryBytes)) != Z_OK)
    return "deflateSetDictionary failed";
  stream.next_in = data;
  stream.avail_in = static_cast<uInt>(dataBytes);
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  outputBytes = 0;
  for (;;) {
    if (output.size() - outputBytes < kFlushMarginBytes) output.resize(output.size() * 2);
    stream.next_out = output.data() + outputBytes;
    stream.avail_out = static_cast<uInt>(output.size() - outputBytes);
    const int status = deflate(&stream, flush);
    outputBytes = output.size() - stream.avail_out;
    if (status == Z_STREAM_END) return {};
    if (status != Z_OK) return std::string("deflate failed: ") + (stream.msg ? stream.msg : "zlib error");
    // zlib asks to be called again only when it filled the whole output buffer.
    if (!last && stream.avail_out != 0) return {};
  }
}

}  // namespace

void ParallelDeflate::WorkerLoop() {
  if (FEngine == Engine::Libdeflate)
    LibdeflateWorker();
  else
    ZlibWorker();
}

ParallelDeflate::Chunk* ParallelDeflate::NextChunk(std::unique_lock<std::mutex>& lock) {
  FWorkReady.wait(lock, [this] { return FStopping || !FQueue.empty(); });
  if (FStopping) return nullptr;
  Chunk* chunk = FQueue.front();
  FQueue.pop_front();
  ++FBusyWorkers;
  return chunk;
}

void ParallelDeflate::ChunkDone(std::unique_lock<std::mutex>& lock, Chunk& chunk) {
  lock.lock();
  chunk.Done = true;
  --FBusyWorkers;
  FChunkDone.notify_all();
}

void ParallelDeflate::ZlibWorker() {
  z_stream stream{};
  // windowBits -15: a raw stream, the headers are the ZIP format's own.
  const bool ready = deflateInit2(&stream, FLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  std::unique_lock lock(FMutex);
  while (Chunk* next = NextChunk(lock)) {
    Chunk& chunk = *next;
    lock.unlock();
    if (!ready) {
      chunk.Error = "deflateInit2 failed (level " + std::to_string(FLevel) + ")";
    } else {
      try {
        chunk.Crc = static_cast<std::uint32_t>(crc32_z(0, chunk.Data(), chunk.DataBytes));
        chunk.Error = DeflateChunk(stream, chunk.Input.get(), chunk.DictionaryBytes, chunk.Data(), chunk.DataBytes,
                                   chunk.Last, chunk.Output, chunk.OutputBytes);
      } catch (const std::exception& e) {
        chunk.Error = e.what();
      }
    }
    ChunkDone(lock, chunk);
  }
  if (ready) deflateEnd(&stream);
}

void ParallelDeflate::LibdeflateWorker() {
  std::unique_ptr<LibdeflateChunk> compressor;
  try {
    compressor = std::make_unique<LibdeflateChunk>(FLevel);
  } catch (const std::exception&) {
  }
  const bool ready = compressor && compressor->Ready();
  std::unique_lock lock(FMutex);
  while (Chunk* next = NextChunk(lock)) {
    Chunk& chunk = *next;
    lock.unlock();
    if (!ready) {
      chunk.Error = "libdeflate_alloc_compressor failed (level " + std::to_string(FLevel) + ")";
    } else {
      try {
        chunk.Crc = LibdeflateChunk::Crc32(chunk.Data(), chunk.DataBytes);
        chunk.Error = compressor->Compress(chunk.Data(), chunk.DataBytes, chunk.Last, chunk.Output, chunk.OutputBytes);
      } catch (const std::exception& e) {
        chunk.Error = e.what();
      }
    }
    ChunkDone(lock, chunk);
  }
}
