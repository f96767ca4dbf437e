/*
 * Handles Windows paths lexically. volumeNameLength finds a drive or UNC prefix. cleanPath
 * normalizes the rest in one forward pass that writes into out. joinPath joins parts with
 * backslashes and then cleans the result. The disk is never consulted, so links and the real case
 * of names play no part.
 */
#include "update/path.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string withBackslashes(std::string text) {
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

}  // namespace

size_t volumeNameLength(std::string_view path) {
  // Only the letter and colon count, so "C:\\x" gives 2 and leaves "\\x" as the rooted rest.
  if (path.size() >= 2 && path[1] == ':' && isDriveLetter(path[0])) return 2;
  // "\\server\share": two separators, a server name, a separator, a share name.
  if (path.size() >= 3 && isSeparator(path[0]) && isSeparator(path[1]) && !isSeparator(path[2])) {
    size_t i = 2;
    while (i < path.size() && !isSeparator(path[i])) ++i;
    // A server with no share, such as "\\\\srv", gives 5, the whole text.
    if (i == path.size()) return i;
    ++i;
    // An empty share, as in "\\\\srv\\" or "\\\\srv\\\\x", ends the volume before that separator.
    if (i == path.size() || isSeparator(path[i])) return i - 1;
    while (i < path.size() && !isSeparator(path[i])) ++i;
    return i;
  }
  return 0;
}

std::string cleanPath(std::string_view path) {
  const size_t volumeLength = volumeNameLength(path);
  const std::string volume = withBackslashes(std::string(path.substr(0, volumeLength)));
  const std::string_view rest = path.substr(volumeLength);
  if (rest.empty()) {
    // A bare UNC volume is complete as it is; a bare drive means its current folder.
    if (volumeLength > 1 && isSeparator(path[0])) return volume;
    return volume + ".";
  }

  const bool rooted = isSeparator(rest[0]);
  std::string out = rooted ? "\\" : "";
  // out[0, floor) cannot be removed by "..": the root, or leading ".." parts.
  size_t floor = out.size();
  size_t r = 0;
  const size_t n = rest.size();
  while (r < n) {
    if (isSeparator(rest[r])) {
      ++r;
    } else if (rest[r] == '.' && (r + 1 == n || isSeparator(rest[r + 1]))) {
      ++r;
    } else if (rest[r] == '.' && rest[r + 1] == '.' && (r + 2 == n || isSeparator(rest[r + 2]))) {
      r += 2;
      // Removes the last part back to its backslash, never below floor. With floor 1, "\\a\\b"
      // becomes "\\a" and "\\a" becomes "\\".
      if (out.size() > floor) {
        size_t w = out.size() - 1;
        while (w > floor && out[w] != '\\') --w;
        out.resize(w);
      } else if (!rooted) {
        if (!out.empty()) out += '\\';
        out += "..";
        floor = out.size();
      }
    } else {
      // No backslash goes before the first part or right after the root backslash.
      if (out.size() != (rooted ? 1u : 0u)) out += '\\';
      while (r < n && !isSeparator(rest[r])) out += rest[r++];
    }
  }
  // A path whose parts all cancel, such as "a\\..", becomes ".".
  if (out.empty()) out = ".";
  // A relative first part holding a colon would read as a drive.
  if (volumeLength == 0 && !rooted && out.find(':') != std::string::npos &&
      out.find(':') < out.find('\\')) {
    // For example "a:b" becomes ".\\a:b"; with no backslash, find gives npos, so any colon
    // qualifies.
    out = ".\\" + out;
  }
  return volume + out;
}

std::string joinPath(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) {
      const char last = joined.back();
      // A trailing separator absorbs the part's leading ones. After a bare "C:" no backslash is
      // added, so "C:" and "x" stay drive-relative as "C:x".
      if (isSeparator(last)) {
        while (!part.empty() && isSeparator(part.front())) part.remove_prefix(1);
      } else if (last != ':') {
        joined += '\\';
      }
    }
    joined += part;
  }
  if (joined.empty()) return joined;
  return cleanPath(joined);
}
