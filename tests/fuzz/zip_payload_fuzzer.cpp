// Hostile archives against the zip reader and the payload overlay. Besides
// the sanitizers' findings, a broken promise of either aborts the run.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "update/apply_payload.h"
#include "update/zip/zip_archive.h"

namespace {

// Several directory entries may point at one small deflate bomb; this keeps
// an input's inflating in the reader pass short.
constexpr uint64_t readBudget = 16 << 20;

void require(bool promise) {
  if (!promise) std::abort();
}

// Every entry, also those the overlay refuses by name or size: an entry that
// reads to its end has exactly its declared size.
void readEveryEntry(const uint8_t* data, size_t size) {
  const Result<ZipArchive> archive = ZipArchive::open(data, size);
  if (!archive) return;
  uint64_t budget = readBudget;
  unsigned char chunk[65536];
  for (const ZipEntry& entry : archive->entries()) {
    Result<ZipEntryStream> stream = archive->openEntry(entry);
    if (!stream) continue;
    uint64_t total = 0;
    for (;;) {
      const Result<size_t> got = stream->read(chunk, sizeof chunk);
      if (!got) break;
      if (*got == 0) {
        require(total == entry.uncompressedSize);
        break;
      }
      require(*got <= sizeof chunk);
      total += *got;
      require(total <= entry.uncompressedSize);
      if (*got >= budget) return;
      budget -= *got;
    }
  }
}

// The overlay writes only the payload's names, each once, within the limit.
void overlay(const uint8_t* data, size_t size) {
  const std::string stageDir = "C:\\stage";
  std::set<std::string> written;
  const Status result = applyPayload(
      data, size, stageDir, [&](const std::string& path, std::string_view content) -> Status {
        require(path.compare(0, stageDir.size() + 1, stageDir + "\\") == 0);
        const std::string name = path.substr(stageDir.size() + 1);
        require(std::find(payloadFiles.begin(), payloadFiles.end(), name) != payloadFiles.end());
        require(written.insert(name).second);
        require(content.size() <= maxEntrySize);
        return {};
      });
  if (!result) require(written.size() == payloadFiles.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  readEveryEntry(data, size);
  overlay(data, size);
  return 0;
}
