#pragma once
// Writing a staged file in one go.

#include <string>
#include <string_view>

#include "platform/error.h"

// Creates or truncates `path` (permission 0600), writes `content` and closes
// it. A write error takes precedence over the close error.
Status replaceFile(const std::string& path, std::string_view content);
