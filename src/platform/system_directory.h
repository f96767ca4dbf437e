#pragma once
// Where the system's own programs live, such as C:\Windows\System32.

#include <string>

#include "platform/error.h"

Result<std::string> systemDirectory();
