#pragma once
// The status query behind the wizard's path probes.

#include <windows.h>

#include <string>

// Fills `info` for the path and gives 0, or gives the system's error code.
// With `followLinks` a link gives its target's information; without, its own.
DWORD queryFileInformation(const std::wstring& path, bool followLinks,
                           BY_HANDLE_FILE_INFORMATION& info);
