#pragma once
// File-system operations on UTF-8 path texts. Failures are the platform's
// errors: the operation, the path, a colon, a blank, the system's message.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/file_kind.h"

// The full path by the system's rules, against the current folder; the
// wizard never changes its current folder, so that is the one it was started
// in. Nothing is looked up on disk.
Result<std::string> fullPath(const std::string& path);
// Status without following links.
Result<FileKind> statNoFollow(const std::string& path);
// Status following links; only success or failure matters to callers.
Status statFollow(const std::string& path);
// The names in a directory ("." and ".." left out), in no particular order.
Result<std::vector<std::string>> listDirectory(const std::string& path);
// Creates the directory and missing parents; an existing directory is fine.
Status makeDirectories(const std::string& path);
// Removes the path and everything below it; failures are ignored.
void removeTree(const std::string& path);
// Renames a file or directory (MoveFileExW with MOVEFILE_REPLACE_EXISTING).
Status renamePath(const std::string& from, const std::string& to);
Result<std::string> readWholeFile(const std::string& path);

// One open file. Closes itself on destruction, ignoring the result; close()
// reports it.
class File {
 public:
  File() = default;
  File(const std::string& path, void* handle) : path_(path), handle_(handle) {}
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Reads up to `size` bytes; 0 at the end of the file.
  Result<size_t> read(char* buffer, size_t size);
  // Writes all `size` bytes.
  Status write(const char* data, size_t size);
  Status close();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  void* handle_ = nullptr;
};

// Permissions: only the owner-write bit (0200) counts on Windows; set, the
// file is an ordinary writable one, clear, it is read-only.
Result<File> openForReading(const std::string& path);
// Fails when anything of that name exists.
Result<File> createNewFile(const std::string& path, unsigned permission);
Result<File> createOrTruncateFile(const std::string& path, unsigned permission);

// The user's temporary folder (GetTempPath2W, else GetTempPathW) without its
// trailing backslash, unless it is a bare drive root.
Result<std::string> temporaryDirectory();

struct TempFile {
  std::string path;
  File file;
};
// Creates dir\<prefix><random u32><suffix> exclusively for reading and
// writing, drawing another number while the name exists, up to 10,000 draws.
Result<TempFile> createTempFile(const std::string& dir, const std::string& prefix,
                                const std::string& suffix, unsigned permission);
