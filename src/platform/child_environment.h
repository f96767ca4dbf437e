#pragma once
// The environment list a child is started with.

#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

// Names compare without letter case, as Windows compares them: of entries
// with one name only the later stays, at its place. SYSTEMROOT is appended
// from `systemRoot` when no entry names it, since many system libraries fail
// to load without it. An empty entry would end the system's block early and
// is dropped; an entry holding a zero byte is refused.
Result<std::vector<std::string>> childEnvironment(const std::vector<std::string>& entries,
                                                  const std::optional<std::string>& systemRoot);
