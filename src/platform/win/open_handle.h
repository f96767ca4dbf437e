#pragma once
// How the wizard opens files, shared by the file operations.

#include <windows.h>

#include <string>

// CreateFileW on the path, letting others read and write meanwhile.
HANDLE openHandle(const std::string& path, DWORD access, DWORD disposition, DWORD flags);

// Of a permission only the owner-write bit counts: set, an ordinary writable
// file; clear, a read-only one.
DWORD creationAttributes(unsigned permission);
