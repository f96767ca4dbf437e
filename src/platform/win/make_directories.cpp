#include <windows.h>

#include "platform/fs.h"
#include "platform/win/system_error.h"
#include "platform/win/system_path.h"

namespace {

bool isDirectory(const std::wstring& wide) {
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The path without its last part; empty when nothing is named above it.
std::string parentOf(const std::string& path) {
  const size_t last = path.find_last_not_of("\\/");
  if (last == std::string::npos) return {};
  const size_t separator = path.find_last_of("\\/", last);
  if (separator == std::string::npos) return {};
  const size_t end = path.find_last_not_of("\\/", separator);
  // A root keeps its separator: "\" or "C:\".
  if (end == std::string::npos || path[end] == ':') return path.substr(0, separator + 1);
  return path.substr(0, end + 1);
}

}  // namespace

Status makeDirectories(const std::string& path) {
  const std::wstring wide = systemPath(path);
  if (CreateDirectoryW(wide.c_str(), nullptr)) return {};
  DWORD code = GetLastError();
  if (code == ERROR_PATH_NOT_FOUND) {
    const std::string parent = parentOf(path);
    if (!parent.empty() && parent != path) {
      if (Status err = makeDirectories(parent)) return err;
      if (CreateDirectoryW(wide.c_str(), nullptr)) return {};
      code = GetLastError();
    }
  }
  // A root refuses creation with access denied, so look before judging.
  if (isDirectory(wide)) return {};
  return pathError("mkdir", path, code);
}
