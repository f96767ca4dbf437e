// Stands in for the application's runtime. Records how it was started into
// electron-record.json beside itself (argv by CommandLineToArgvW, the raw
// command line, working folder, environment, the start-up flags and show
// command it was handed), then follows
// electron-behaviour.txt line by line:
//   sleep MS      wait
//   marker TEXT   write TEXT (C-style escapes) to the file named by
//                 WRENBARROW_STARTUP_MARKER, replacing it
//   log TEXT      append TEXT and a line feed to the file named by
//                 ELECTRON_LOG_FILE, as the runtime's logging does
//   exit CODE     end with CODE (decimal or 0x hex)
//   crash         a real access violation
//   hang          wait forever
// Without the file: writes "READY\n0.27.0" after 500 ms, then stays 60 s.

#include <cstdlib>

#include "platform/win/wide.h"
#include "support.h"

namespace {

constexpr const char* kDefaultBehaviour = "sleep 500\nmarker READY\\n0.27.0\nsleep 60000\n";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// \n \r \t \0 \\ \" and \xHH; any other escaped character stands for itself.
std::string unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    if (c == 'n') out += '\n';
    else if (c == 'r') out += '\r';
    else if (c == 't') out += '\t';
    else if (c == '0') out += '\0';
    else if (c == 'x' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else out += c;
  }
  return out;
}

void record() {
  const wchar_t* const commandLine = GetCommandLineW();
  const std::vector<std::wstring> arguments = splitCommandLine(commandLine);
  std::string argv = "[";
  for (size_t i = 0; i < arguments.size(); ++i) argv += (i ? ", " : "") + jsonString(arguments[i]);
  wchar_t cwd[32768];
  GetCurrentDirectoryW(32768, cwd);
  writeFileBytes(besideSelf(L"electron-record.json"),
                 "{\"argv\": " + argv + "], \"command_line\": " + jsonString(commandLine) +
                     ", \"cwd\": " + jsonString(cwd) + ", \"pid\": " + std::to_string(GetCurrentProcessId()) +
                     ", " + startupFieldsJson() + ", \"env\": " + environmentJson() + "}\n");
}

void writeMarker(const std::string& bytes) {
  const wchar_t* const marker = _wgetenv(L"WRENBARROW_STARTUP_MARKER");
  if (marker != nullptr && *marker != L'\0') writeFileBytes(marker, bytes);
}

void appendLog(const std::string& line) {
  const wchar_t* const log = _wgetenv(L"ELECTRON_LOG_FILE");
  if (log != nullptr && *log != L'\0') appendFileBytes(log, line + "\n");
}

}  // namespace

int wmain() {
  record();
  std::string behaviour;
  if (!readFileBytes(besideSelf(L"electron-behaviour.txt"), behaviour)) behaviour = kDefaultBehaviour;
  size_t start = 0;
  while (start < behaviour.size()) {
    size_t end = behaviour.find('\n', start);
    if (end == std::string::npos) end = behaviour.size();
    std::string line = behaviour.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (verb == "sleep") Sleep(parseCode(rest, 0));
    else if (verb == "marker") writeMarker(unescape(rest));
    else if (verb == "log") appendLog(rest);
    else if (verb == "exit") ExitProcess(parseCode(rest, 0));
    else if (verb == "crash") *static_cast<volatile int*>(nullptr) = 1;
    else if (verb == "hang") Sleep(INFINITE);
  }
  return 0;
}
