/*
 * Lists a directory's entry names, without . and .., by searching a pattern that matches
 * everything inside it.
 */
#include <windows.h>

#include "platform/fs.h"
#include "platform/win/system_error.h"
#include "platform/win/system_path.h"
#include "platform/win/wide.h"

Result<std::vector<std::string>> listDirectory(const std::string& path) {
  std::wstring pattern = systemPath(path);
  // "C:" alone means that drive's current folder, so no separator after it.
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/' &&
      pattern.back() != L':') {
    pattern += L'\\';
  }
  // So C:\dir becomes C:\dir\* and C: becomes C:*.
  pattern += L'*';
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // An empty drive root has no "." entry, so nothing at all matches.
    const DWORD attributes = GetFileAttributesW(systemPath(path).c_str());
    if (code == ERROR_FILE_NOT_FOUND && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return names;
    }
    return pathError("readdir", path, code);
  }
  do {
    const std::wstring_view name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(fromWide(name));
  } while (FindNextFileW(find, &entry));
  // Read before FindClose; only no-more-files means the search ran to its end.
  const DWORD code = GetLastError();
  FindClose(find);
  if (code != ERROR_NO_MORE_FILES) return pathError("readdir", path, code);
  return names;
}
