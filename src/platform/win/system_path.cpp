#include "platform/win/system_path.h"

#include <windows.h>

#include "platform/win/wide.h"

namespace {

// CreateDirectoryW's limit, the smallest of the calls used, leaving room for
// a listing's "\*" too.
constexpr size_t kClassicLimit = MAX_PATH - 12;

bool startsWith(const std::wstring& text, const wchar_t* prefix) {
  return text.rfind(prefix, 0) == 0;
}

}  // namespace

std::wstring systemPath(const std::string& path) { return systemPath(toWide(path)); }

std::wstring systemPath(std::wstring wide) {
  if (wide.size() < kClassicLimit || startsWith(wide, L"\\\\?\\") || startsWith(wide, L"\\\\.\\")) {
    return wide;
  }
  // The \\?\ form is taken literally, so it needs the full, normalized path.
  std::wstring full;
  if (fullPathName(wide, full) != 0) return wide;
  if (startsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  if (full.size() >= 3 && full[1] == L':') return L"\\\\?\\" + full;
  return wide;
}

unsigned long fullPathName(const std::wstring& path, std::wstring& full) {
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  // The current folder may change between the calls; retry until it fits.
  while (size != 0) {
    full.assign(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0) break;
    if (length < size) {
      full.resize(length);
      return 0;
    }
    size = length;
  }
  const DWORD code = GetLastError();
  return code != 0 ? code : ERROR_INVALID_NAME;
}
