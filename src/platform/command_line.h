#pragma once
// The command line a Windows child receives, quoted so that the standard
// parser (CommandLineToArgvW, the C runtime's argv) gives back exactly the
// arguments that were meant.

#include <string>
#include <string_view>
#include <vector>

// "" for an empty argument; double quotes around one holding a blank or tab;
// a backslash before each double quote, and a backslash run doubled where it
// stands before a double quote or the closing quote.
std::string quoteArgument(std::string_view argument);

// The program name and each argument, each quoted, joined by one blank.
std::string commandLine(const std::string& program, const std::vector<std::string>& args);
