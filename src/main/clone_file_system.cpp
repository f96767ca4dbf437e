/*
 * Fills the copy's operation table with the platform's file functions. Opened files are wrapped so
 * that read, write and close become three callables that share one File.
 */
#include "main/clone_file_system.h"

#include <memory>

#include "platform/fs.h"

namespace {

Result<OpenedFile> asOpenFile(Result<File> opened) {
  if (!opened) return opened.error();
  // Each of the three callables captures this shared_ptr, so the File lives as long as any of them
  // does.
  const auto file = std::make_shared<File>(std::move(*opened));
  return OpenedFile{[file](char* buffer, size_t size) { return file->read(buffer, size); },
                  [file](const char* data, size_t size) { return file->write(data, size); },
                  [file] { return file->close(); }};
}

}  // namespace

CloneFileSystem systemCloneFileSystem() {
  CloneFileSystem fs;
  fs.statNoFollow = statNoFollow;
  fs.listDirectory = listDirectory;
  // A directory's permission has no effect on Windows.
  fs.makeDirectories = [](const std::string& dir, unsigned) { return makeDirectories(dir); };
  fs.openForReading = [](const std::string& path) { return asOpenFile(openForReading(path)); };
  fs.createNewFile = [](const std::string& path, unsigned permission) {
    return asOpenFile(createNewFile(path, permission));
  };
  return fs;
}
