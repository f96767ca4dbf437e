#pragma once
// Conversions between the program's UTF-8 texts and Win32's wide strings.

#include <string>
#include <string_view>

std::wstring toWide(std::string_view text);
std::string fromWide(std::wstring_view text);
