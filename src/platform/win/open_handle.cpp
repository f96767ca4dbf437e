/*
 * Opens files with shared reading and writing, and maps a permission to creation attributes.
 */
#include "platform/win/open_handle.h"

#include "platform/win/system_path.h"

HANDLE openHandle(const std::string& path, DWORD access, DWORD disposition, DWORD flags) {
  return CreateFileW(systemPath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     disposition, flags, nullptr);
}

DWORD creationAttributes(unsigned permission) {
  // Octal 0200: 0644 gives a normal file, 0444 a read-only one.
  return (permission & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}
