#pragma once
// The process's environment.

#include <optional>
#include <string>
#include <vector>

// The variable's value, or nothing when it is unset.
std::optional<std::string> getEnv(const char* name);

// The whole environment as "NAME=value" entries, in the system's order.
std::vector<std::string> environmentEntries();
