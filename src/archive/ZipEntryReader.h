#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Reads the entries of one ZIP archive (a single file, not a split set) as streams of
// their inflated bytes, without writing anything: for a reader that checks or copies an
// entry as it goes. The archive stays open while the object lives.
class ZipEntryReader {
 public:
  struct Entry {
    std::string Name;        // as stored
    std::uint64_t Bytes = 0;  // the inflated size the archive states
  };
  using Sink = std::function<void(const unsigned char* data, std::size_t size)>;

  // Opens the archive; throws std::runtime_error naming it and the cause when it is not
  // a readable ZIP archive.
  explicit ZipEntryReader(const std::string& archive);
  ~ZipEntryReader();
  ZipEntryReader(const ZipEntryReader&) = delete;
  ZipEntryReader& operator=(const ZipEntryReader&) = delete;

  // The file entries in archive order (folders left out).
  const std::vector<Entry>& Entries() const { return FEntries; }

  // Gives the inflated bytes of the named entry to sink, piece by piece, in order. Throws
  // std::runtime_error when there is no such entry, when the bytes cannot be read or
  // inflated, or when they do not match the entry's CRC-32 (checked at its end). An
  // exception of sink passes through.
  void Read(const std::string& name, const Sink& sink) const;

 private:
  struct Archive;
  std::string FPath;
  std::unique_ptr<Archive> FArchive;
  std::vector<Entry> FEntries;
};
