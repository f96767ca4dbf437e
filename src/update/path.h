#pragma once
// The one path rule of the wizard: joining and lexical cleaning of Windows
// path texts. No file system is consulted.

#include <initializer_list>
#include <string>
#include <string_view>

// Joins the non-empty parts with one backslash (none after a trailing
// separator or a bare drive such as "C:") and cleans the result; all parts
// empty gives "".
std::string joinPath(std::initializer_list<std::string_view> parts);

// Forward slashes become backslashes, separator runs one, "." parts vanish,
// ".." removes the part before it (never the volume), no trailing separator
// but in a bare root. The empty path cleans to ".".
std::string cleanPath(std::string_view path);

// Length of the leading volume: "C:" or "\\server\share"; 0 for none.
size_t volumeNameLength(std::string_view path);
