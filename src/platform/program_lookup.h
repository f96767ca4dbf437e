#pragma once
// Finding the program file for a name the way the wizard's children are
// found: the current directory (unless NoDefaultCurrentDirectoryInExePath is
// set), then each PATH entry, each with the PATHEXT extensions. A match
// relative to the current directory is refused, so that a planted file there
// can never stand in for a system program, unless the next match is the same
// file through an absolute PATH entry, which is then used.

#include <functional>
#include <optional>
#include <string>

#include "platform/error.h"

struct LookupSystem {
  // The wizard's own variable; nothing when unset.
  std::function<std::optional<std::string>(const char* name)> getEnv;
  // Whether the path names an existing entry that is not a directory.
  std::function<bool(const std::string& path)> isProgramFile;
  // Whether the two paths name one and the same file.
  std::function<bool(const std::string& a, const std::string& b)> sameFile;
};

// The path to start. A name holding ":", "\" or "/" comes back unchanged.
// Failures: exec: "name": executable file not found in %PATH%, or
// exec: "name": cannot run executable found relative to current directory.
Result<std::string> lookupProgram(const std::string& name, const LookupSystem& system);
