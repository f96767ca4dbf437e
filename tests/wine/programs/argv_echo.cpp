// Prints, as one UTF-8 JSON object, how it was started: the arguments by
// CommandLineToArgvW and by the C runtime, the raw command line, its working
// folder, its environment, the start-up flags and the kinds of its standard
// handles. Exits with the code in ARGV_ECHO_EXIT when that is set.

#include <cstdlib>

#include "platform/win/wide.h"
#include "support.h"

namespace {

std::string listJson(const std::vector<std::wstring>& items) {
  std::string json = "[";
  for (size_t i = 0; i < items.size(); ++i) json += (i ? ", " : "") + jsonString(items[i]);
  return json + "]";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  wchar_t cwd[32768];
  GetCurrentDirectoryW(32768, cwd);
  const std::string json =
      "{\"command_line\": " + jsonString(GetCommandLineW()) +
      ", \"argv\": " + listJson(splitCommandLine(GetCommandLineW())) +
      ", \"crt_argv\": " + listJson(std::vector<std::wstring>(argv, argv + argc)) + ", \"cwd\": " + jsonString(cwd) +
      ", \"env\": " + environmentJson() + ", " + startupFieldsJson() + ", \"stdin\": " + handleKindJson(STD_INPUT_HANDLE) +
      ", \"stdout\": " + handleKindJson(STD_OUTPUT_HANDLE) + ", \"stderr\": " + handleKindJson(STD_ERROR_HANDLE) + "}\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), json.data(), static_cast<DWORD>(json.size()), &written, nullptr);
  const wchar_t* const code = _wgetenv(L"ARGV_ECHO_EXIT");
  return code ? static_cast<int>(parseCode(fromWide(code), 0)) : 0;
}
