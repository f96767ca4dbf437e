/*
 * Makes a path absolute through fullPathName, giving the result as UTF-8 or an error naming the
 * original path.
 */
#include "platform/fs.h"
#include "platform/win/system_error.h"
#include "platform/win/system_path.h"
#include "platform/win/wide.h"

Result<std::string> fullPath(const std::string& path) {
  std::wstring full;
  if (const unsigned long code = fullPathName(toWide(path), full)) {
    return pathError("GetFullPathName", path, code);
  }
  return fromWide(full);
}
