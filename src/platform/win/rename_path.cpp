/*
 * Moves a path to another name, replacing an existing target; an error names both paths, separated
 * by a space.
 */
#include <windows.h>

#include "platform/fs.h"
#include "platform/win/system_error.h"
#include "platform/win/system_path.h"

Status renamePath(const std::string& from, const std::string& to) {
  if (MoveFileExW(systemPath(from).c_str(), systemPath(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return {};
  }
  return pathError("rename", from + " " + to, GetLastError());
}
