#pragma once
// A zip archive read in place from memory: the central directory in its own
// order, and each entry's data as a checked stream. Methods stored (0) and
// deflate (8); ZIP64 sizes and offsets are honoured.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "update/zip/zip_entry_stream.h"

struct ZipEntry {
  std::string name;  // exactly as stored
  uint16_t method = 0;
  uint32_t crc32 = 0;
  uint64_t compressedSize = 0;
  uint64_t uncompressedSize = 0;
  uint64_t localHeaderOffset = 0;
};

class ZipArchive {
 public:
  // The bytes must outlive the archive and every stream opened from it.
  static Result<ZipArchive> open(const unsigned char* data, size_t size);

  const std::vector<ZipEntry>& entries() const { return entries_; }
  Result<ZipEntryStream> openEntry(const ZipEntry& entry) const;

 private:
  ZipArchive(const unsigned char* data, size_t size, std::vector<ZipEntry> entries)
      : data_(data), size_(size), entries_(std::move(entries)) {}

  const unsigned char* data_;
  size_t size_;
  std::vector<ZipEntry> entries_;
};
