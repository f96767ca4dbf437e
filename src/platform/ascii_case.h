#pragma once
// Letter case of ASCII text; other bytes stay as they are.

#include <string>

std::string asciiLowerCase(std::string text);
