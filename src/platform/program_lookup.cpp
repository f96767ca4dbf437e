/*
 * Resolves a program name to a path with every disk and environment query going through the
 * LookupSystem callbacks, so the rules run without touching the system directly. PATHEXT, or a
 * default list, gives the extensions, and PATH is split with quotes respected. A current-directory
 * match is remembered rather than returned; the PATH walk then either confirms it as the same file
 * at an absolute path or ends at a different file, and a PATH match that is not absolute is held
 * the same way.
 */
#include "platform/program_lookup.h"

#include <vector>

#include "platform/ascii_case.h"
#include "update/path.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::vector<std::string> programExtensions(const std::optional<std::string>& pathExt) {
  if (!pathExt || pathExt->empty()) return {".com", ".exe", ".bat", ".cmd"};
  std::vector<std::string> extensions;
  const std::string list = asciiLowerCase(*pathExt);
  size_t start = 0;
  // The <= lets the piece after the last ";" be read; empty pieces are skipped and a missing dot
  // is added, so ".COM;EXE;" gives .com and .exe.
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    std::string extension = list.substr(start, end - start);
    if (!extension.empty()) {
      if (extension[0] != '.') extension.insert(0, 1, '.');
      extensions.push_back(extension);
    }
    start = end + 1;
  }
  return extensions;
}

// PATH entries are separated by ";" outside double quotes; the quotes, which
// let an entry hold a ";", are then dropped.
std::vector<std::string> searchDirectories(const std::string& path) {
  std::vector<std::string> dirs;
  std::string current;
  bool quoted = false;
  for (const char c : path) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      dirs.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  // The last piece is pushed even when empty, so an empty PATH yields one empty entry, which the
  // caller skips.
  dirs.push_back(current);
  return dirs;
}

bool hasExtension(const std::string& file) {
  const size_t dot = file.rfind('.');
  if (dot == std::string::npos) return false;
  // A dot before the last separator or colon belongs to a folder name, so "dir.d\tool" has no
  // extension.
  const size_t separator = file.find_last_of(":\\/");
  return separator == std::string::npos || separator < dot;
}

bool isAbsolute(const std::string& path) {
  const size_t volume = volumeNameLength(path);
  // Absolute means a volume name followed by a separator, or a volume name that itself begins with
  // one; a volume name alone or followed by other text stays relative.
  if (volume == 0) return false;
  if (isSeparator(path[0])) return true;  // a server and share
  return path.size() > volume && isSeparator(path[volume]);
}

std::optional<std::string> findProgram(const std::string& file,
                                       const std::vector<std::string>& extensions,
                                       const LookupSystem& system) {
  // A name that already has an extension is tried as given before any extension is appended.
  if (hasExtension(file) && system.isProgramFile(file)) return file;
  // Extensions are still tried after one the name already has, so that a
  // name like "tool.v2" finds "tool.v2.exe".
  for (const std::string& extension : extensions) {
    if (system.isProgramFile(file + extension)) return file + extension;
  }
  return std::nullopt;
}

Error lookupError(const std::string& name, const char* reason) {
  return Error("exec: \"" + name + "\": " + reason);
}

}  // namespace

Result<std::string> lookupProgram(const std::string& name, const LookupSystem& system) {
  if (name.find_first_of(":\\/") != std::string::npos) return name;
  const std::vector<std::string> extensions = programExtensions(system.getEnv("PATHEXT"));

  // A relative match is kept only to compare it with the next match.
  std::optional<std::string> relativeMatch;
  // Any value of this variable, even an empty one, turns the current-directory search off.
  if (!system.getEnv("NoDefaultCurrentDirectoryInExePath")) {
    relativeMatch = findProgram(name, extensions, system);
  }
  for (const std::string& dir : searchDirectories(system.getEnv("PATH").value_or(""))) {
    if (dir.empty()) continue;
    const std::optional<std::string> match = findProgram(joinPath({dir, name}), extensions, system);
    if (!match) continue;
    // A different file further along PATH means the relative match would shadow it, so the search
    // stops and the relative match is refused.
    if (relativeMatch && !system.sameFile(*relativeMatch, *match)) break;
    if (isAbsolute(*match)) return *match;
    // A PATH match from a relative entry is held like a current-directory match, for the next
    // match to confirm.
    if (!relativeMatch) relativeMatch = match;
  }
  if (relativeMatch) return lookupError(name, "cannot run executable found relative to current directory");
  return lookupError(name, "executable file not found in %PATH%");
}
