/*
 * Writes the update archive's entries into the staging directory. Each entry must carry one of the
 * payload names not yet written and declare at most maxEntrySize bytes. Its content is read whole
 * into memory and passed to writeFile. missing starts with every payload name and loses each one
 * once written, so a repeated entry fails the lookup. Any name left at the end fails the run, and
 * any single error stops at once.
 */
#include "update/apply_payload.h"

#include <algorithm>
#include <vector>

#include "update/path.h"
#include "update/update_error.h"
#include "update/zip/zip_archive.h"

namespace {

// The stream is closed on return, also after a failed read, so only the
// content outlives it.
Result<std::string> readWholeEntry(const ZipArchive& archive, const ZipEntry& entry) {
  Result<ZipEntryStream> stream = archive.openEntry(entry);
  if (!stream) return stream.error();
  std::string content;
  // The reservation is bounded by the size check applyPayload makes before reading.
  content.reserve(static_cast<size_t>(entry.uncompressedSize));
  unsigned char chunk[16384];
  for (;;) {
    const Result<size_t> got = stream->read(chunk, sizeof chunk);
    if (!got) return got.error();
    // A read of zero bytes marks the end of the entry.
    if (*got == 0) return content;
    content.append(reinterpret_cast<const char*>(chunk), *got);
  }
}

}  // namespace

Status applyPayload(const unsigned char* archive, size_t size, const std::string& stageDir,
                    const WriteStagedFile& writeFile) {
  const Result<ZipArchive> opened = ZipArchive::open(archive, size);
  if (!opened) return opened.error();
  std::vector<std::string_view> missing(payloadFiles.begin(), payloadFiles.end());
  for (const ZipEntry& entry : opened->entries()) {
    const auto expected = std::find(missing.begin(), missing.end(), entry.name);
    if (expected == missing.end() || entry.uncompressedSize > maxEntrySize) {
      return errorf("잘못된 업데이트 파일");
    }
    const Result<std::string> content = readWholeEntry(*opened, entry);
    if (!content) return content.error();
    if (Status err = writeFile(joinPath({stageDir, entry.name}), *content)) return err;
    missing.erase(expected);
  }
  if (!missing.empty()) return errorf("업데이트 구성 파일 누락");
  return {};
}
