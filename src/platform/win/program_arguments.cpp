/*
 * Splits the command line by the system's rules and gives every argument after the program's own
 * name as UTF-8.
 */
#include "platform/program_arguments.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/win/wide.h"

std::vector<std::string> programArguments() {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (argv == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(fromWide(argv[i]));
  LocalFree(argv);
  return args;
}
