/*
 * Converts between the UTF-8 text used in the program and Win32 UTF-16 strings through the shared
 * UTF helpers.
 */
#include "platform/win/wide.h"

#include "platform/utf.h"

// fromWide's reinterpret_cast relies on these sizes being equal.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 wide strings are UTF-16");

std::wstring toWide(std::string_view text) {
  const std::u16string wide = utf8ToUtf16(text);
  return std::wstring(wide.begin(), wide.end());
}

std::string fromWide(std::wstring_view text) {
  return utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}
