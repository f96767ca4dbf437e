/*
 * Parses a zip held in memory without copying it. The end record is searched for from the back,
 * and a ZIP64 record replaces its fields when any of them is at its maximum. The central directory
 * is then read header by header into entries. Every read goes through ByteReader, so short or
 * out-of-range data comes out as one failed check and the "not a valid zip" error. openEntry reads
 * an entry's local header only for its name and extra lengths, and hands the bytes after them to a
 * ZipEntryStream.
 */
#include "update/zip/zip_archive.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "update/zip/byte_reader.h"
#include "update/zip/zip_errors.h"

namespace {

constexpr uint32_t localHeaderSignature = 0x04034b50;
constexpr uint32_t directoryHeaderSignature = 0x02014b50;
constexpr uint32_t directoryEndSignature = 0x06054b50;
constexpr uint32_t zip64LocatorSignature = 0x07064b50;
constexpr uint32_t zip64DirectoryEndSignature = 0x06064b50;
constexpr uint16_t zip64ExtraId = 0x0001;
// These are the fixed parts of the local header and the end record, before their variable name,
// extra and comment bytes.
constexpr size_t localHeaderSize = 30;
constexpr size_t directoryEndSize = 22;
// The ZIP64 locator is 20 bytes and must sit immediately before the end record for
// readZip64DirectoryEnd to find it.
constexpr size_t zip64LocatorSize = 20;
constexpr uint16_t methodStored = 0;
constexpr uint16_t methodDeflate = 8;

// The central directory's entry count, byte length and archive offset, from the end record or its
// ZIP64 replacement.
struct Directory {
  uint64_t entryCount;
  uint64_t size;
  uint64_t offset;
};

// A read that would pass the end gives 0 instead of touching bytes beyond the buffer.
uint32_t u32At(const unsigned char* data, size_t size, size_t offset) {
  ByteReader reader(data + offset, size - offset);
  return reader.u32();
}

// The end record closest to the end whose comment fits in the archive.
std::optional<size_t> findDirectoryEnd(const unsigned char* data, size_t size) {
  if (size < directoryEndSize) return std::nullopt;
  const size_t maxComment = 0xFFFF;
  const size_t last = size - directoryEndSize;
  // A comment holds at most 0xFFFF bytes, so only the last 22 + 65535 bytes are searched. For
  // example, a 100-byte archive gives last 78 and first 0.
  const size_t first = last > maxComment ? last - maxComment : 0;
  // Counting down from last makes the match nearest the end win. The post-decrement test also lets
  // first be 0 without an unsigned wrap.
  for (size_t at = last + 1; at-- > first;) {
    if (u32At(data, size, at) != directoryEndSignature) continue;
    ByteReader comment(data + at + directoryEndSize - 2, 2);
    // last - at is the number of bytes after the fixed record. A larger comment length means the
    // signature was a chance match, for example inside entry data.
    if (comment.u16() <= last - at) return at;
  }
  return std::nullopt;
}

// Replaces the directory's place and size by the ZIP64 end record's, when a
// locator stands right before the end record.
Status readZip64DirectoryEnd(const unsigned char* data, size_t size, size_t endAt,
                             Directory& directory) {
  // A missing locator is not an error: the 0xFFFF or 0xFFFFFFFF values are then used as they
  // stand.
  if (endAt < zip64LocatorSize) return {};
  ByteReader locator(data + endAt - zip64LocatorSize, zip64LocatorSize);
  if (locator.u32() != zip64LocatorSignature) return {};
  locator.skip(4);
  const uint64_t recordAt = locator.u64();
  if (recordAt > size) return notValidZip();
  ByteReader record(data + recordAt, size - recordAt);
  if (record.u32() != zip64DirectoryEndSignature) return notValidZip();
  // Skips the record size, both versions, both disk numbers and this disk's entry count, which
  // leaves the total count, size and offset.
  record.skip(8 + 2 + 2 + 4 + 4 + 8);
  directory.entryCount = record.u64();
  directory.size = record.u64();
  directory.offset = record.u64();
  // One check covers all three reads, because a short read gives zeros and marks the reader
  // failed.
  if (record.failed()) return notValidZip();
  return {};
}

Result<Directory> readDirectoryEnd(const unsigned char* data, size_t size) {
  const std::optional<size_t> endAt = findDirectoryEnd(data, size);
  if (!endAt) return notValidZip();
  ByteReader end(data + *endAt, size - *endAt);
  // Skips the signature, the two disk numbers and this disk's count, keeping the total count.
  end.skip(4 + 2 + 2 + 2);
  Directory directory{end.u16(), end.u32(), end.u32()};
  if (directory.entryCount == 0xFFFF || directory.size == 0xFFFFFFFF ||
      directory.offset == 0xFFFFFFFF) {
    if (Status err = readZip64DirectoryEnd(data, size, *endAt, directory)) return *err;
  }
  // Written as a subtraction so that offset + size cannot overflow. For example, size 1000, offset
  // 900 and length 200 fail because 200 > 100.
  if (directory.offset > size || directory.size > size - directory.offset) return notValidZip();
  return directory;
}

// A field of 0xFFFFFFFF in the header stands for its ZIP64 value, which the
// ZIP64 extra field then holds, in the order of the header's fields.
Status applyZip64Extra(std::string_view extra, ZipEntry& entry) {
  bool needUncompressed = entry.uncompressedSize == 0xFFFFFFFF;
  bool needCompressed = entry.compressedSize == 0xFFFFFFFF;
  bool needOffset = entry.localHeaderOffset == 0xFFFFFFFF;
  ByteReader fields(reinterpret_cast<const unsigned char*>(extra.data()), extra.size());
  while (fields.remaining() >= 4) {
    const uint16_t id = fields.u16();
    const uint16_t length = fields.u16();
    // A field whose length runs past the extra data ends the scan. The check below then decides
    // whether a needed value is still missing.
    if (length > fields.remaining()) break;
    const std::string_view body = fields.bytes(length);
    // Only the first ZIP64 field is used. Clearing the flags afterwards makes any later one read
    // nothing.
    if (id != zip64ExtraId) continue;
    ByteReader values(reinterpret_cast<const unsigned char*>(body.data()), body.size());
    // The values appear only for fields that were at their maximum, in this order. With only the
    // compressed size at 0xFFFFFFFF, the first 8 bytes are that size.
    if (needUncompressed) entry.uncompressedSize = values.u64();
    if (needCompressed) entry.compressedSize = values.u64();
    if (needOffset) entry.localHeaderOffset = values.u64();
    if (values.failed()) return notValidZip();
    needUncompressed = needCompressed = needOffset = false;
  }
  if (needUncompressed || needCompressed || needOffset) return notValidZip();
  return {};
}

Result<ZipEntry> readDirectoryHeader(ByteReader& directory) {
  ZipEntry entry;
  if (directory.u32() != directoryHeaderSignature) return notValidZip();
  // Skips version made by, version needed and flags.
  directory.skip(2 + 2 + 2);  // versions, flags
  entry.method = directory.u16();
  directory.skip(2 + 2);  // time, date
  entry.crc32 = directory.u32();
  entry.compressedSize = directory.u32();
  entry.uncompressedSize = directory.u32();
  const uint16_t nameLength = directory.u16();
  const uint16_t extraLength = directory.u16();
  const uint16_t commentLength = directory.u16();
  directory.skip(2 + 2 + 4);  // disk, internal and external attributes
  entry.localHeaderOffset = directory.u32();
  entry.name = std::string(directory.bytes(nameLength));
  // This view points into the archive's bytes and is used before the function returns.
  const std::string_view extra = directory.bytes(extraLength);
  directory.skip(commentLength);
  // Every read above is checked at once here, including a name or extra field that runs past the
  // directory.
  if (directory.failed()) return notValidZip();
  if (Status err = applyZip64Extra(extra, entry)) return *err;
  return entry;
}

}  // namespace

Result<ZipArchive> ZipArchive::open(const unsigned char* data, size_t size) {
  if (data == nullptr) return notValidZip();
  const Result<Directory> directory = readDirectoryEnd(data, size);
  if (!directory) return directory.error();
  // The cast fits because readDirectoryEnd has already bounded size by the archive's length.
  ByteReader headers(data + directory->offset, static_cast<size_t>(directory->size));
  std::vector<ZipEntry> entries;
  // Each header takes at least 46 bytes, so a count larger than the directory holds ends in a
  // failed read and not in a long loop.
  for (uint64_t i = 0; i < directory->entryCount; ++i) {
    Result<ZipEntry> entry = readDirectoryHeader(headers);
    if (!entry) return entry.error();
    entries.push_back(std::move(*entry));
  }
  return ZipArchive(data, size, std::move(entries));
}

Result<ZipEntryStream> ZipArchive::openEntry(const ZipEntry& entry) const {
  if (entry.localHeaderOffset > size_) return notValidZip();
  ByteReader local(data_ + entry.localHeaderOffset, size_ - entry.localHeaderOffset);
  const uint32_t signature = local.u32();
  // Skips the local header's fields up to its name length, which sits 26 bytes in.
  local.skip(22);
  const uint64_t nameLength = local.u16();
  const uint64_t extraLength = local.u16();
  // The local header's own name and extra lengths are used because they can differ from the
  // central directory's.
  if (local.failed() || signature != localHeaderSignature) return notValidZip();

  ZipEntryStream::Method method;
  // The method comes from the central directory entry, not from the local header.
  if (entry.method == methodStored) {
    method = ZipEntryStream::Method::stored;
  } else if (entry.method == methodDeflate) {
    method = ZipEntryStream::Method::deflate;
  } else {
    return unsupportedCompression();
  }
  // Data cut off by the archive's end reads short, which the stream reports.
  const uint64_t dataAt = entry.localHeaderOffset + localHeaderSize + nameLength + extraLength;
  // Example: size_ 1000, dataAt 900 and compressed size 500 give 100 available bytes. The pointer
  // is clamped to the end so it never lies past the buffer.
  const size_t available =
      dataAt >= size_
          ? 0
          : static_cast<size_t>(std::min<uint64_t>(entry.compressedSize, size_ - dataAt));
  return ZipEntryStream::open(method, data_ + std::min<uint64_t>(dataAt, size_), available,
                              entry.uncompressedSize, entry.crc32);
}
