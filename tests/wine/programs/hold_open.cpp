// Holds a file or a folder open the way another program might, so that the
// wizard meets that handle.
//   hold_open file|dir PATH READY RELEASE
// file: read and write access, shared with no one.
// dir:  the folder itself, shared for reading and writing but not deletion,
//       which is what keeps it from being renamed.
// Writes READY once the handle is open, then waits until RELEASE exists (at
// most two minutes). Exit code 1 when the open fails.

#include "support.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) return 2;
  const bool dir = std::wstring(argv[1]) == L"dir";
  const HANDLE handle =
      dir ? CreateFileW(argv[2], FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)
          : CreateFileW(argv[2], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 1;
  writeFileBytes(argv[3], "open");
  for (int waited = 0; waited < 120000 && GetFileAttributesW(argv[4]) == INVALID_FILE_ATTRIBUTES;
       waited += 50) {
    Sleep(50);
  }
  CloseHandle(handle);
  return 0;
}
