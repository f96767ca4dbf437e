/*
 * Reads a file whole in 64 KiB pieces; a zero-byte read ends it, and any read error discards the
 * content.
 */
#include "platform/fs.h"

Result<std::string> readWholeFile(const std::string& path) {
  Result<File> file = openForReading(path);
  if (!file) return file.error();
  std::string content;
  char buffer[64 * 1024];
  for (;;) {
    const Result<size_t> count = file->read(buffer, sizeof buffer);
    if (!count) return count.error();
    if (*count == 0) return content;
    content.append(buffer, *count);
  }
}
