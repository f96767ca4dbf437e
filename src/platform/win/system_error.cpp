/*
 * Turns Win32 error codes into text. It asks the system for US English wording first, then for its
 * default wording, and if neither exists it gives a numbered text.
 */
#include "platform/win/system_error.h"

#include <windows.h>

#include "platform/win/wide.h"

std::string systemMessage(unsigned long code) {
  const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  wchar_t buffer[1024];
  DWORD length = FormatMessageW(flags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                buffer, 1024, nullptr);
  // Language 0 lets the system pick its own language order when there is no US English text.
  if (length == 0) length = FormatMessageW(flags, nullptr, code, 0, buffer, 1024, nullptr);
  if (length == 0) return "winapi error #" + std::to_string(code);
  while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n')) --length;
  return fromWide(std::wstring_view(buffer, length));
}

Error pathError(const char* operation, const std::string& path, unsigned long code) {
  return Error(std::string(operation) + " " + path + ": " + systemMessage(code));
}
