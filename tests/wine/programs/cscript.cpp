// Stands in for cscript.exe, because Wine's script host refuses //E:JScript.
// Logs the command line, its arguments and the start-up flags and show
// command it was handed to cscript.log (one JSON object per call), then runs
// the system's script host with the same arguments minus any //E: or /E:
// switch and exits with its code. A cscript.code beside it
// forces that exit code without running anything.

#include <cwctype>

#include "support.h"

namespace {

bool isEngineSwitch(const std::wstring& argument) {
  const size_t slashes = argument.compare(0, 2, L"//") == 0 ? 2 : argument.compare(0, 1, L"/") == 0 ? 1 : 0;
  return slashes > 0 && argument.size() > slashes + 1 && std::towupper(argument[slashes]) == L'E' &&
         argument[slashes + 1] == L':';
}

}  // namespace

int wmain() {
  const wchar_t* const commandLine = GetCommandLineW();
  const std::vector<std::wstring> arguments = splitCommandLine(commandLine);
  std::string entry = "{\"command_line\": " + jsonString(commandLine) + ", \"argv\": [";
  for (size_t i = 0; i < arguments.size(); ++i) entry += (i ? ", " : "") + jsonString(arguments[i]);
  appendFileBytes(besideSelf(L"cscript.log"), entry + "], " + startupFieldsJson() + "}\n");

  std::string forced;
  if (readFileBytes(besideSelf(L"cscript.code"), forced)) return static_cast<int>(parseCode(forced, 0));

  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring host = std::wstring(windows) + L"\\system32\\cscript.exe";
  std::wstring line = quoteArgument(host);
  for (size_t i = 1; i < arguments.size(); ++i)
    if (!isEngineSwitch(arguments[i])) line += L" " + quoteArgument(arguments[i]);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(host.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return 9009;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return static_cast<int>(code);
}
