#pragma once
// Platform errors, worded the platform's way.

#include <string>

#include "platform/error.h"

// The system's text for the code: US English where the system has it, else
// its default language, trailing line breaks removed; "winapi error #N" when
// there is no text at all.
std::string systemMessage(unsigned long code);

// "<operation> <path>: <system message>"
Error pathError(const char* operation, const std::string& path, unsigned long code);
