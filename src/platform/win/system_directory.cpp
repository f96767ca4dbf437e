/*
 * Gets the system directory as UTF-8 text.
 */
#include "platform/system_directory.h"

#include <windows.h>

#include "platform/win/system_error.h"
#include "platform/win/wide.h"

Result<std::string> systemDirectory() {
  wchar_t buffer[MAX_PATH];
  const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
  // Zero means the call failed, and MAX_PATH or more means the text did not fit; both are reported
  // as errors.
  if (length == 0 || length >= MAX_PATH) {
    return Error("GetSystemDirectoryW: " + systemMessage(GetLastError()));
  }
  return fromWide(std::wstring_view(buffer, length));
}
