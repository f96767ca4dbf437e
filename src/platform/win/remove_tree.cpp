/*
 * Deletes a path and everything below it, best effort: each failure is ignored and the walk goes
 * on.
 */
#include <windows.h>

#include "platform/fs.h"
#include "platform/win/system_path.h"

namespace {

void removeWide(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // A read-only file or folder would refuse deletion, so the flag is cleared first.
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path.c_str());
    return;
  }
  // A linked directory goes by itself; what it points to is never entered.
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW entry;
    const HANDLE find = FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &entry,
                                         FindExSearchNameMatch, nullptr, 0);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = entry.cFileName;
        // Each child path goes through systemPath again before its own removal.
        if (name != L"." && name != L"..") removeWide(systemPath(path + L"\\" + name));
      } while (FindNextFileW(find, &entry));
      FindClose(find);
    }
  }
  // Runs after the contents are gone; for a linked directory it removes only the link.
  RemoveDirectoryW(path.c_str());
}

}  // namespace

void removeTree(const std::string& path) {
  // An empty path removes nothing.
  if (!path.empty()) removeWide(systemPath(path));
}
