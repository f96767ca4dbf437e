#pragma once
// This program's own command line.

#include <string>
#include <vector>

// The arguments after the program name, split by the standard rules.
std::vector<std::string> programArguments();
