/*
 * Builds zip archives in memory from a list of ZipBuildEntry values, for reader tests. Each entry
 * can override its packed bytes, declared size, CRC-32 or switch to ZIP64 fields. ZipBuildLayout
 * controls the end records, the directory order and the comment. buildZip writes each local header
 * and its data, collects matching central directory headers, and then appends the directory, the
 * optional ZIP64 records and the end record. Offsets and sizes are taken from the output as it
 * grows, so the archive is consistent except where an override asks otherwise.
 */
#pragma once
// Writes zip archives for tests, with every field the reader checks open to
// being set wrong on purpose.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ZipBuildEntry {
  ZipBuildEntry(std::string entryName, std::string entryContent, uint16_t entryMethod = 8)
      : name(std::move(entryName)), content(std::move(entryContent)), method(entryMethod) {}

  // The compressed bytes as written, instead of packing the content.
  ZipBuildEntry& withData(std::string bytes) {
    data = std::move(bytes);
    return *this;
  }
  // The uncompressed size written to the headers; the content and its CRC are left as they are, so
  // a mismatch can be tested.
  ZipBuildEntry& declaring(uint64_t size) {
    declaredSize = size;
    return *this;
  }
  ZipBuildEntry& withCrc(uint32_t value) {
    crc = value;
    return *this;
  }
  // Sizes and offset only in the ZIP64 extra field.
  ZipBuildEntry& asZip64() {
    zip64 = true;
    return *this;
  }

  std::string name;
  std::string content;
  uint16_t method;  // 8 packs the content with deflate; any other writes it as is
  std::optional<std::string> data;
  std::optional<uint64_t> declaredSize;  // instead of content.size()
  std::optional<uint32_t> crc;           // instead of the content's CRC-32
  bool zip64 = false;
};

// The default layout gives one classic end record, directory in entry order and no comment.
struct ZipBuildLayout {
  bool zip64End = false;  // end record maxed out, the real values in the ZIP64 records
  bool reversedDirectory = false;
  std::string comment;
};

// Negative window bits select raw deflate with no zlib header or trailer, the form zip entries
// carry.
inline std::string deflateRaw(std::string_view content) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives room for the worst case, so the single Z_FINISH call below can write the
  // whole stream.
  std::string out(deflateBound(&z, content.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  z.avail_in = static_cast<uInt>(content.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  // Trims the buffer to the bytes actually produced.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Starting from 0 gives the standard CRC-32 of the content alone.
inline uint32_t crcOf(std::string_view content) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
}

// Writes the low width bytes of value, least significant first; e.g. 0x1234 with width 2 appends
// 0x34 then 0x12.
inline void putLe(std::string& out, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A local header is 30 bytes plus the name, and a central header 46 bytes plus name and extra. So
// a first entry "a" with 5 stored bytes puts its data at offset 31 and the directory at 36.
inline std::string buildZip(const std::vector<ZipBuildEntry>& entries,
                            const ZipBuildLayout& layout = {}) {
  std::string out;
  std::vector<std::string> headers;
  for (const ZipBuildEntry& e : entries) {
    // Overridden data wins; otherwise method 8 packs the content and any other method stores it as
    // is.
    const std::string data = e.data ? *e.data : e.method == 8 ? deflateRaw(e.content) : e.content;
    const uint64_t size = e.declaredSize ? *e.declaredSize : e.content.size();
    const uint32_t crc = e.crc ? *e.crc : crcOf(e.content);
    // Taken before this entry's bytes are appended, so it is the local header's own position.
    const uint64_t offset = out.size();
    std::string extra;
    // ZIP64 extra field with header ID 1 and 24 data bytes: the uncompressed size, compressed size
    // and local header offset, 8 bytes each.
    if (e.zip64) {
      putLe(extra, 1, 2);
      putLe(extra, 24, 2);
      putLe(extra, size, 8);
      putLe(extra, data.size(), 8);
      putLe(extra, offset, 8);
    }
    // With zip64 set, the 32-bit fields hold 0xFFFFFFFF so a reader must take the real values from
    // the extra field.
    const uint64_t size32 = e.zip64 ? 0xFFFFFFFF : size;
    const uint64_t data32 = e.zip64 ? 0xFFFFFFFF : data.size();
    const uint64_t offset32 = e.zip64 ? 0xFFFFFFFF : offset;

    // From the method to the extra field's length, both headers agree.
    const auto putShared = [&](std::string& header, size_t extraSize) {
      putLe(header, 0, 2);  // flags
      putLe(header, e.method, 2);
      putLe(header, 0, 4);  // time and date
      putLe(header, crc, 4);
      putLe(header, data32, 4);
      putLe(header, size32, 4);
      putLe(header, e.name.size(), 2);
      putLe(header, extraSize, 2);
    };
    putLe(out, 0x04034b50, 4);
    putLe(out, 20, 2);
    // The local header gets no extra field, even for zip64 entries; only the central header
    // carries it.
    putShared(out, 0);
    out += e.name;
    out += data;

    std::string h;
    putLe(h, 0x02014b50, 4);
    // Version made by 45, then version needed 20.
    putLe(h, 45, 2);
    putLe(h, 20, 2);
    putShared(h, extra.size());
    putLe(h, 0, 2);  // comment length
    putLe(h, 0, 2);  // disk
    putLe(h, 0, 2);  // internal attributes
    putLe(h, 0, 4);  // external attributes
    putLe(h, offset32, 4);
    h += e.name;
    h += extra;
    headers.push_back(h);
  }
  // Only the directory order changes; each header still points at its own local header.
  if (layout.reversedDirectory) std::reverse(headers.begin(), headers.end());
  const uint64_t directoryAt = out.size();
  for (const std::string& h : headers) out += h;
  const uint64_t directorySize = out.size() - directoryAt;

  if (layout.zip64End) {
    const uint64_t recordAt = out.size();
    putLe(out, 0x06064b50, 4);
    // 44 is the size of the ZIP64 end record after its signature and this length field.
    putLe(out, 44, 8);
    putLe(out, 45, 2);
    putLe(out, 45, 2);
    putLe(out, 0, 4);
    putLe(out, 0, 4);
    putLe(out, entries.size(), 8);
    putLe(out, entries.size(), 8);
    putLe(out, directorySize, 8);
    putLe(out, directoryAt, 8);
    // The ZIP64 locator: disk number, the ZIP64 end record's offset and a total of one disk.
    putLe(out, 0x07064b50, 4);
    putLe(out, 0, 4);
    putLe(out, recordAt, 8);
    putLe(out, 1, 4);
  }
  putLe(out, 0x06054b50, 4);
  putLe(out, 0, 2);
  putLe(out, 0, 2);
  // With zip64End the counts, size and offset are set to their maximum values, which point the
  // reader to the ZIP64 record.
  putLe(out, layout.zip64End ? 0xFFFF : entries.size(), 2);
  putLe(out, layout.zip64End ? 0xFFFF : entries.size(), 2);
  putLe(out, layout.zip64End ? 0xFFFFFFFF : directorySize, 4);
  putLe(out, layout.zip64End ? 0xFFFFFFFF : directoryAt, 4);
  // The comment length is a 2-byte field, so comments must stay below 65536 bytes.
  putLe(out, layout.comment.size(), 2);
  out += layout.comment;
  return out;
}

// The pointer is valid only while the string lives and is not modified.
inline const unsigned char* bytesOf(const std::string& archive) {
  return reinterpret_cast<const unsigned char*>(archive.data());
}
