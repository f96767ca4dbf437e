#include <windows.h>

#include "platform/fs.h"
#include "platform/win/system_error.h"
#include "platform/win/system_path.h"
#include "platform/win/unique_handle.h"

namespace {

// A reparse point's tag comes only with a directory search.
Result<FileKind> searchKind(const std::string& path, const std::wstring& wide) {
  WIN32_FIND_DATAW entry;
  const HANDLE find =
      FindFirstFileExW(wide.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return pathError("lstat", path, GetLastError());
  FindClose(find);
  return classifyFile(entry.dwFileAttributes, entry.dwReserved0);
}

bool isDevice(const std::wstring& wide) {
  const UniqueHandle handle(CreateFileW(
      wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle) return false;
  const DWORD type = GetFileType(handle.get());
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

}  // namespace

Result<FileKind> statNoFollow(const std::string& path) {
  const std::wstring wide = systemPath(path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return searchKind(path, wide);
    return classifyFile(data.dwFileAttributes, 0);
  }
  const DWORD code = GetLastError();
  // Files the system holds (pagefile.sys) refuse their attributes but show
  // up in a search.
  if (code == ERROR_SHARING_VIOLATION) return searchKind(path, wide);
  // Devices and pipes have no attributes; opening them tells what they are.
  if (isDevice(wide)) return FileKind::Other;
  return pathError("lstat", path, code);
}
