/*
 * Replaces a file's content with one write, closes it even after a failed write, and reports the
 * write error first.
 */
#include "update/replace_file.h"

#include "platform/fs.h"

Status replaceFile(const std::string& path, std::string_view content) {
  Result<File> file = createOrTruncateFile(path, 0600);
  if (!file) return file.error();
  const Status written = file->write(content.data(), content.size());
  const Status closed = file->close();
  return written ? written : closed;
}
