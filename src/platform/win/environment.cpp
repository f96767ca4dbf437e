/*
 * Reads the process environment through the wide system calls and hands values back as UTF-8.
 */
#include "platform/environment.h"

#include <windows.h>

#include "platform/win/wide.h"

std::optional<std::string> getEnv(const char* name) {
  const std::wstring wideName = toWide(name);
  // A zero result also comes for a variable that exists but is empty, so the error is cleared
  // first to tell the two apart.
  SetLastError(ERROR_SUCCESS);
  DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(size, L'\0');
  // The value may change between the two calls; retry until it fits.
  for (;;) {
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    // A fitting value returns its length without the terminator, so less than size; a larger
    // result is the needed size, terminator included.
    if (length < size) {
      value.resize(length);
      return fromWide(value);
    }
    size = length;
    value.assign(size, L'\0');
  }
}

std::vector<std::string> environmentEntries() {
  std::vector<std::string> entries;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return entries;
  // The block is a run of terminated strings closed by an empty one.
  for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
    // Entries such as "=C:=C:\dir" keep per-drive folders; they are not variables.
    if (entry[0] == L'=') continue;
    entries.push_back(fromWide(entry));
  }
  FreeEnvironmentStringsW(block);
  return entries;
}
