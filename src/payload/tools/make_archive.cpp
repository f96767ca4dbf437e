// Build tool: writes the update payload archive in its one fixed form, so
// that the same inputs always give the same bytes. Every entry is deflated,
// named by its file's base name alone, dated 1980-01-01 00:00, and carries
// its sizes and CRC-32 in its local header; there are no extra fields, no
// data descriptors, no folder entries and no comment, and the central
// directory comes last.
//
// make_archive <output.zip> <file>...   (entries in the order given)

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tool_files.h"

namespace {

constexpr uint16_t versionNeeded = 20;  // 2.0: deflate
constexpr uint16_t methodDeflate = 8;
constexpr uint16_t dosTime = 0;
constexpr uint16_t dosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01

struct Entry {
  std::string name;
  uint32_t crc;
  uint32_t compressedSize;
  uint32_t size;
  uint32_t offset;
};

bool deflateRaw(const std::string& input, std::string& output) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    return false;
  }
  output.resize(deflateBound(&stream, input.size()));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = reinterpret_cast<Bytef*>(output.data());
  stream.avail_out = static_cast<uInt>(output.size());
  const int result = deflate(&stream, Z_FINISH);
  output.resize(stream.total_out);
  deflateEnd(&stream);
  return result == Z_STREAM_END;
}

// The fields that the local header and the central directory share.
void putCommonFields(std::string& out, const Entry& entry) {
  put16(out, versionNeeded);
  put16(out, 0);  // flags: no data descriptor, no encryption
  put16(out, methodDeflate);
  put16(out, dosTime);
  put16(out, dosDate);
  put32(out, entry.crc);
  put32(out, entry.compressedSize);
  put32(out, entry.size);
  put16(out, static_cast<uint32_t>(entry.name.size()));
  put16(out, 0);  // extra field length
}

int fail(const std::string& message) {
  std::fprintf(stderr, "make_archive: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc - 2 > 0xffff) return fail("usage: make_archive <output.zip> <file>...");
  const std::string outputPath = argv[1];

  std::string archive;
  std::vector<Entry> entries;
  std::set<std::string> names;
  for (int i = 2; i < argc; ++i) {
    const std::string path = argv[i];
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (name.empty() || !names.insert(name).second) return fail("bad or repeated name: " + path);
    std::string content;
    if (!readFile(path, content)) return fail("cannot read " + path);
    std::string compressed;
    if (!deflateRaw(content, compressed)) return fail("cannot deflate " + path);
    // No ZIP64: every size and offset has to fit the classic 32-bit fields.
    if (content.size() >= UINT32_MAX || archive.size() + compressed.size() >= UINT32_MAX) {
      return fail("too large for a plain zip archive: " + path);
    }
    const Entry entry{name,
                      static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(content.data()),
                                                  static_cast<uInt>(content.size()))),
                      static_cast<uint32_t>(compressed.size()),
                      static_cast<uint32_t>(content.size()), static_cast<uint32_t>(archive.size())};
    put32(archive, 0x04034b50);
    putCommonFields(archive, entry);
    archive += name;
    archive += compressed;
    entries.push_back(entry);
  }

  const uint32_t directoryOffset = static_cast<uint32_t>(archive.size());
  for (const Entry& entry : entries) {
    put32(archive, 0x02014b50);
    put16(archive, versionNeeded);  // made by: MS-DOS, 2.0
    putCommonFields(archive, entry);
    put16(archive, 0);  // comment length
    put16(archive, 0);  // disk number
    put16(archive, 0);  // internal attributes
    put32(archive, 0);  // external attributes
    put32(archive, entry.offset);
    archive += entry.name;
  }
  const uint32_t directorySize = static_cast<uint32_t>(archive.size()) - directoryOffset;
  put32(archive, 0x06054b50);
  put16(archive, 0);
  put16(archive, 0);
  put16(archive, static_cast<uint32_t>(entries.size()));
  put16(archive, static_cast<uint32_t>(entries.size()));
  put32(archive, directorySize);
  put32(archive, directoryOffset);
  put16(archive, 0);  // comment length

  if (!writeFile(outputPath, archive)) return fail("cannot write " + outputPath);
  return 0;
}
