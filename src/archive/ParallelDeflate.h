#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Deflate (raw, RFC 1951) of a whole input on several threads at once, in the manner of
// pigz: the input is cut into chunks that worker threads compress independently, and the
// results are joined in order into one stream that any inflater reads as a single one.
// The output never differs in what it inflates to and does not depend on the number of
// workers. Two engines:
//   Zlib: each chunk primed with the last 32 KiB of the chunk before it, so the stream is
//     a few bytes per chunk larger than a one-thread zlib stream.
//   Libdeflate: chunks compressed on their own with libdeflate (LibdeflateChunk), about
//     three times less CPU at the same level; on a database dump the lost reach into the
//     previous chunk costs well under 1% of size with 1 MiB chunks.
//
// Memory is bounded whatever the input size: about 2 × chunkBytes for each of the
// 2 × workers + 2 chunks in flight, plus one compressor state per worker (and for
// libdeflate an inflater and 256 KiB of scratch).
//
// An object owns its worker threads from construction to destruction and compresses one
// input at a time; it is not meant to be shared between threads.
class ParallelDeflate {
 public:
  // Receives the compressed stream in order, piece by piece. Returns false to stop the
  // compression; the reason stays with the sink's owner.
  using Sink = std::function<bool(const unsigned char* data, std::size_t size)>;

  struct Result {
    std::uint32_t Crc32 = 0;  // of the input, as ZIP stores it
    std::uint64_t InputBytes = 0;
    std::uint64_t OutputBytes = 0;
  };

  enum class Engine { Zlib, Libdeflate };

  // level: 0..9 for Zlib, 1..12 for Libdeflate (6 for both is the usual balance).
  // workers: compression threads, at least 1. chunkBytes: the input given to one worker
  // at a time, at least 1.
  // Throws std::system_error when a worker thread cannot be started (what() names the
  // thread and the cause), once the workers already started have been stopped and
  // joined; std::bad_alloc when memory runs out.
  ParallelDeflate(int level, unsigned workers, std::size_t chunkBytes = std::size_t{1} << 20,
                  Engine engine = Engine::Zlib);
  ~ParallelDeflate();
  ParallelDeflate(const ParallelDeflate&) = delete;
  ParallelDeflate& operator=(const ParallelDeflate&) = delete;

  // Reads inputFd (borrowed, from its current position) to its end and hands the raw
  // deflate stream of all of it to sink. True when the whole stream reached the sink;
  // false when reading failed (error says why), zlib failed (error says why) or the sink
  // returned false (error is empty). After false the object can compress another input.
  // bytesRead, when given, grows by every input byte read (for another thread's progress
  // report).
  bool Compress(int inputFd, const Sink& sink, Result& result, std::string& error,
                std::atomic<std::uint64_t>* bytesRead = nullptr);

 private:
  struct Chunk;

  bool ReadAndQueue(int inputFd, const Sink& sink, Result& result, std::string& error,
                    std::atomic<std::uint64_t>* bytesRead);
  bool ReadChunk(int inputFd, std::uint64_t sequence, std::string& error, std::atomic<std::uint64_t>* bytesRead);
  void Submit(Chunk& chunk, bool last);
  bool WriteOldest(const Sink& sink, Result& result, std::string& error);
  void Abandon();
  void WorkerLoop();
  void ZlibWorker();
  void LibdeflateWorker();
  // Takes the next queued chunk, or null once the object stops; FMutex held by lock.
  Chunk* NextChunk(std::unique_lock<std::mutex>& lock);
  void ChunkDone(std::unique_lock<std::mutex>& lock, Chunk& chunk);
  void StopWorkers();

  const int FLevel;
  const Engine FEngine;
  const std::size_t FChunkBytes;
  std::vector<std::unique_ptr<Chunk>> FChunks;  // a ring: chunk n lives in FChunks[n % size]
  std::uint64_t FNextRead = 0;
  std::uint64_t FNextWrite = 0;

  std::mutex FMutex;
  std::condition_variable FWorkReady;
  std::condition_variable FChunkDone;
  std::deque<Chunk*> FQueue;
  unsigned FBusyWorkers = 0;
  bool FStopping = false;
  std::vector<std::thread> FWorkers;
};
