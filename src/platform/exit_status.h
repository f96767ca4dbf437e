#pragma once
// How a child's non-zero exit code reads in an error.

#include <cstdint>
#include <string>

// "exit status 3"; codes of 65536 or more in hexadecimal, such as
// "exit status 0xc0000005", since those are status values, not counts.
std::string exitStatusText(uint32_t code);
