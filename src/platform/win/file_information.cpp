#include "platform/win/file_information.h"

#include "platform/win/unique_handle.h"

DWORD queryFileInformation(const std::wstring& path, bool followLinks,
                           BY_HANDLE_FILE_INFORMATION& info) {
  // Attribute access is granted even while another process holds the file
  // open without sharing; backup semantics let directories open as well.
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  if (!followLinks) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  const UniqueHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, flags, nullptr));
  if (!file) return GetLastError();
  if (!GetFileInformationByHandle(file.get(), &info)) return GetLastError();
  return 0;
}
