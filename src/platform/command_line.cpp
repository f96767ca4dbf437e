/*
 * Quotes an argument only as far as the standard parser needs: text with no blank, tab, quote or
 * backslash passes unchanged; otherwise a running count of backslashes sizes the escapes.
 * commandLine joins the quoted pieces with single blanks.
 */
#include "platform/command_line.h"

std::string quoteArgument(std::string_view argument) {
  if (argument.empty()) return "\"\"";
  const bool enclose = argument.find_first_of(" \t") != std::string_view::npos;
  if (!enclose && argument.find_first_of("\"\\") == std::string_view::npos) {
    return std::string(argument);
  }
  std::string quoted;
  if (enclose) quoted += '"';
  size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
    } else {
      // Backslashes count as escapes only before a quote, so only there do
      // they need doubling.
      if (c == '"') quoted.append(backslashes + 1, '\\');
      backslashes = 0;
    }
    quoted += c;
  }
  if (enclose) {
    quoted.append(backslashes, '\\');
    quoted += '"';
  }
  return quoted;
}

std::string commandLine(const std::string& program, const std::vector<std::string>& args) {
  std::string line = quoteArgument(program);
  for (const std::string& arg : args) {
    line += ' ';
    line += quoteArgument(arg);
  }
  return line;
}
