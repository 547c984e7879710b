#pragma once

#include <zip.h>

#include <memory>

// libzip's archive and entry handles, released on every way out. An archive opened only
// to be read is discarded, never written back.
struct LibzipRelease {
  void operator()(zip_t* archive) const { zip_discard(archive); }
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using LibzipArchive = std::unique_ptr<zip_t, LibzipRelease>;
using LibzipEntry = std::unique_ptr<zip_file_t, LibzipRelease>;
