/*
 * Finds the temporary folder and creates new files in it under random names. temporaryDirectory
 * prefers GetTempPath2W where the system exports it, grows its buffer until the path fits, and
 * strips the trailing backslash. createTempFile opens each drawn name with CREATE_NEW, so an
 * existing file is never opened, and a name collision leads to another draw. The _CRT_RAND_S
 * definition must come before <stdlib.h>, which declares rand_s only then.
 */
#define _CRT_RAND_S
#include <stdlib.h>

#include "platform/fs.h"
#include "platform/win/open_handle.h"
#include "platform/win/system_error.h"
#include "platform/win/wide.h"

namespace {

using GetTempPathFunction = DWORD(WINAPI*)(DWORD, LPWSTR);

// GetTempPath2W exists only on newer systems, so it is looked up by name.
GetTempPathFunction tempPathFunction() {
  const FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTempPath2W");
  if (found == nullptr) return GetTempPathW;
  return reinterpret_cast<GetTempPathFunction>(reinterpret_cast<void*>(found));
}

std::string inDirectory(const std::string& dir, const std::string& name) {
  // A trailing separator is not doubled: "C:\\Temp\\" and "a.js" give "C:\\Temp\\a.js". An empty
  // dir gives the bare name.
  if (dir.empty() || dir.back() == '\\' || dir.back() == '/') return dir + name;
  return dir + "\\" + name;
}

unsigned randomNumber() {
  unsigned value = 0;
  rand_s(&value);
  return value;
}

}  // namespace

Result<std::string> temporaryDirectory() {
  const GetTempPathFunction getTempPath = tempPathFunction();
  std::wstring path(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD length = getTempPath(static_cast<DWORD>(path.size()), path.data());
    if (length == 0) return Error("gettemppath: " + systemMessage(GetLastError()));
    // On success the call gives the copied length without the terminator, and on a short buffer it
    // gives the needed size, so a length below the buffer size means the path fit.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    // The path can grow between calls, so the loop asks again until it fits.
    path.assign(length + 1, L'\0');
  }
  // A drive root such as "C:\\" keeps its backslash, since "C:" alone names the drive's current
  // folder; "C:\\Temp\\" becomes "C:\\Temp".
  const bool bareDriveRoot = path.size() == 3 && path[1] == L':';
  if (!path.empty() && path.back() == L'\\' && !bareDriveRoot) path.pop_back();
  return fromWide(path);
}

Result<TempFile> createTempFile(const std::string& dir, const std::string& prefix,
                                const std::string& suffix, unsigned permission) {
  // Up to 10000 names are drawn. Only an existing-name error leads to another draw, and any other
  // error ends the loop at once.
  for (int draw = 0; draw < 10000; ++draw) {
    const std::string path = inDirectory(dir, prefix + std::to_string(randomNumber()) + suffix);
    const HANDLE handle = openHandle(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW,
                                    creationAttributes(permission));
    if (handle != INVALID_HANDLE_VALUE) return TempFile{path, File(path, handle)};
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) return pathError("open", path, code);
  }
  // When every draw collides, the error shows "*" in place of the number, for example
  // "wb-shortcut-*.js".
  return pathError("createtemp", inDirectory(dir, prefix + "*" + suffix), ERROR_FILE_EXISTS);
}
