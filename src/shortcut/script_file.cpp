/*
 * Writes a script into a new temporary file, closes it whatever the write gave, and returns the
 * path with the write's outcome.
 */
#include "platform/fs.h"
#include "shortcut/create_desktop_shortcut.h"

Result<WrittenScript> writeScriptToTemporaryFile(std::string_view script) {
  const Result<std::string> dir = temporaryDirectory();
  if (!dir) return dir.error();
  Result<TempFile> temp = createTempFile(*dir, "wb-shortcut-", ".js", 0600);
  if (!temp) return temp.error();
  // A failed write still returns the path, so the caller can remove the file.
  WrittenScript written{temp->path, temp->file.write(script.data(), script.size())};
  temp->file.close();
  return written;
}
