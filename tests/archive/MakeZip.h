#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <zip.h>

#include <string>
#include <vector>

struct ZipEntry {
  std::string Name;
  std::string Content;
  mode_t UnixMode = 0;  // 0: as libzip writes it
};

// Writes the entries as they stand: libzip stores any name it is given, which is how a
// hostile archive is made.
inline void MakeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const ZipEntry& entry : entries) {
    zip_int64_t index;
    if (!entry.Name.empty() && entry.Name.back() == '/') {
      index = zip_dir_add(archive, entry.Name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      zip_source_t* source = zip_source_buffer(archive, entry.Content.data(), entry.Content.size(), 0);
      index = zip_file_add(archive, entry.Name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    }
    ASSERT_GE(index, 0) << entry.Name << ": " << zip_strerror(archive);
    if (entry.UnixMode != 0)
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(entry.UnixMode) << 16);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

