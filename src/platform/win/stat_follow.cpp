/*
 * Checks that a path can be queried with links followed; it returns success or a "stat" error
 * naming the path.
 */
#include "platform/fs.h"
#include "platform/win/file_information.h"
#include "platform/win/system_error.h"
#include "platform/win/system_path.h"

Status statFollow(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info;
  if (const DWORD code = queryFileInformation(systemPath(path), true, info)) {
    return pathError("stat", path, code);
  }
  return Status();
}
