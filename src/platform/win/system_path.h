#pragma once
// The wide path handed to Win32 calls. Texts shown to the user keep the path
// as it was given.

#include <string>

// A path too long for the classic limit becomes absolute in the \\?\ form,
// which lifts the limit; any other path is only converted.
std::wstring systemPath(const std::string& path);
std::wstring systemPath(std::wstring path);

// GetFullPathNameW: the full path by the system's rules, against the current
// folder. Gives 0 and sets `full`, or the error code.
unsigned long fullPathName(const std::wstring& path, std::wstring& full);
