#pragma once
// The staging copy: the application directory rebuilt, directories and
// regular files only, under the staging directory.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/file_kind.h"

// An open file as the copy uses it.
struct OpenedFile {
  std::function<Result<size_t>(char* buffer, size_t size)> read;
  // Writes all `size` bytes.
  std::function<Status(const char* data, size_t size)> write;
  std::function<Status()> close;
};

// The file-system operations the copy is made of.
struct CloneFileSystem {
  std::function<Result<FileKind>(const std::string& path)> statNoFollow;
  // The names in a directory, in any order.
  std::function<Result<std::vector<std::string>>(const std::string& dir)> listDirectory;
  // With missing parents; an existing directory is fine, a file in the way is
  // not.
  std::function<Status(const std::string& dir, unsigned permission)> makeDirectories;
  std::function<Result<OpenedFile>(const std::string& path)> openForReading;
  // Fails when anything of that name exists.
  std::function<Result<OpenedFile>(const std::string& path, unsigned permission)> createNewFile;
};

// Copies the bytes of one regular file into a new file.
Status copyFile(const CloneFileSystem& fs, const std::string& from, const std::string& to,
                unsigned permission);

// Walks `source` in ascending byte order of names, without following links,
// and rebuilds it under `stageDir`; the first failure ends the walk.
Status clone(const CloneFileSystem& fs, const std::string& source, const std::string& stageDir);
