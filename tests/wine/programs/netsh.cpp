// Stands in for netsh.exe: logs its arguments as one JSON array per line to
// netsh.log and exits with the code in netsh.code (default 0).

#include "support.h"

int wmain() {
  const std::vector<std::wstring> arguments = splitCommandLine(GetCommandLineW());
  std::string line = "[";
  for (size_t i = 0; i < arguments.size(); ++i) line += (i ? ", " : "") + jsonString(arguments[i]);
  appendFileBytes(besideSelf(L"netsh.log"), line + "]\n");
  return static_cast<int>(codeFromFile(L"netsh.code", 0));
}
