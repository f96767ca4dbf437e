// Drives the wizard's own process facility from inside the prefix, so that
// many cases cost one Wine start. Prints one JSON object per call to stdout.
//
//   collect PROGRAM [ARG...]          runAndCollect: {"output": ...} or {"error": ...}
//   run-to-end PROGRAM [ARG...]       runToEnd: {"error": ... or null}
//   start ENVFILE CWD PROGRAM [ARG...]
//                                     startProcess, then wait(): {"start_error", "wait_error"};
//                                     ENVFILE holds the environment list, one UTF-8 entry a
//                                     line ("-": none given); CWD "-" for the wizard's own
//   batch INFILE OUTFILE PROGRAM      runAndCollect once per INFILE line, whose blank-separated
//                                     words are the arguments in hex UTF-8 after an "x"; each
//                                     run's output (or {"error": ...}) becomes one OUTFILE line
//   inherit                           whether a child started by runAndCollect, and one by a
//                                     plain CreateProcessW that inherits everything, can reach
//                                     an inheritable handle of this process
// Modes used as the child:
//   report FILE                       writes {"cwd", "env", "startup_flags", "show_window",
//                                     "stdin", "stdout", "stderr"} to FILE
//   chatter BYTES                     writes BYTES to standard error and to standard output,
//                                     alternating in 16 KiB pieces
//   handle-check VALUE PATH RESULT    writes "inherited" to RESULT when handle VALUE is open
//                                     on PATH in this process, else "not inherited"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/win/wide.h"
#include "support.h"

namespace {

void print(const std::string& json) {
  const std::string line = json + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written,
            nullptr);
}

std::string jsonText(const std::string& utf8) { return jsonString(toWide(utf8)); }

std::string statusJson(const Status& status) { return status ? jsonText(status->text()) : "null"; }

std::vector<std::string> utf8Args(wchar_t** argv, int from, int argc) {
  std::vector<std::string> args;
  for (int i = from; i < argc; ++i) args.push_back(fromWide(argv[i]));
  return args;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string fromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
  }
  return out;
}

int collect(const std::vector<std::string>& command) {
  const Result<std::string> output =
      runAndCollect(command[0], std::vector<std::string>(command.begin() + 1, command.end()));
  print(output ? "{\"output\": " + jsonText(*output) + "}"
               : "{\"error\": " + jsonText(output.error().text()) + "}");
  return 0;
}

int start(const std::wstring& envFile, const std::wstring& cwd, const std::vector<std::string>& command) {
  StartRequest request{command[0], std::vector<std::string>(command.begin() + 1, command.end()), {}, {}};
  if (envFile != L"-") {
    std::string text;
    if (!readFileBytes(envFile, text)) return 2;
    request.environment = lines(text);
  }
  if (cwd != L"-") request.workingDirectory = fromWide(cwd);
  Result<ChildProcess> child = startProcess(request);
  if (!child) {
    print("{\"start_error\": " + jsonText(child.error().text()) + ", \"wait_error\": null}");
    return 0;
  }
  const Status waited = child->wait();
  print("{\"start_error\": null, \"wait_error\": " + statusJson(waited) + "}");
  return 0;
}

int batch(const std::wstring& inFile, const std::wstring& outFile, const std::string& program) {
  std::string input;
  if (!readFileBytes(inFile, input)) return 2;
  std::string results;
  for (const std::string& line : lines(input)) {
    std::vector<std::string> args;
    size_t start = 0;
    while (start < line.size()) {
      size_t end = line.find(' ', start);
      if (end == std::string::npos) end = line.size();
      args.push_back(fromHex(line.substr(start + 1, end - start - 1)));  // past the "x"
      start = end + 1;
    }
    const Result<std::string> output = runAndCollect(program, args);
    results += output ? *output : "{\"error\": " + jsonText(output.error().text()) + "}\n";
  }
  return writeFileBytes(outFile, results) ? 0 : 2;
}

int report(const std::wstring& file) {
  wchar_t cwd[32768];
  GetCurrentDirectoryW(32768, cwd);
  const std::string json = "{\"cwd\": " + jsonString(cwd) + ", \"env\": " + environmentJson() +
                           ", " + startupFieldsJson() + ", \"stdin\": " + handleKindJson(STD_INPUT_HANDLE) +
                           ", \"stdout\": " + handleKindJson(STD_OUTPUT_HANDLE) +
                           ", \"stderr\": " + handleKindJson(STD_ERROR_HANDLE) + "}\n";
  return writeFileBytes(file, json) ? 0 : 2;
}

int chatter(unsigned long bytes) {
  const std::string piece(16384, 'x');
  unsigned long sent = 0;
  while (sent < bytes) {
    const DWORD size = static_cast<DWORD>(std::min<unsigned long>(piece.size(), bytes - sent));
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), piece.data(), size, &written, nullptr);
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), piece.data(), size, &written, nullptr);
    sent += size;
  }
  return 0;
}

int handleCheck(const std::wstring& value, const std::wstring& path, const std::wstring& result) {
  const HANDLE handle = reinterpret_cast<HANDLE>(std::wcstoull(value.c_str(), nullptr, 16));
  wchar_t seen[32768];
  const DWORD length = GetFinalPathNameByHandleW(handle, seen, 32768, FILE_NAME_NORMALIZED);
  const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
  const bool inherited = length > 0 && length < 32768 && std::wstring(seen, length).size() >= name.size() &&
                         std::wstring(seen, length).compare(length - name.size(), name.size(), name) == 0;
  return writeFileBytes(result, inherited ? "inherited" : "not inherited") ? 0 : 2;
}

// The same question asked twice: through the facility, and through a plain
// CreateProcessW that inherits every inheritable handle, which shows that
// the check can see an inherited handle at all.
int inherit() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring target = std::wstring(temp) + L"inherit-target.txt";
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE handle = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    &inheritable, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 2;
  wchar_t value[32];
  std::swprintf(value, 32, L"%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)));
  const std::wstring self = besideSelf(L"process_probe.exe");
  const std::wstring viaFacility = std::wstring(temp) + L"inherit-facility.txt";
  const std::wstring viaPlain = std::wstring(temp) + L"inherit-plain.txt";

  const Result<std::string> collected = runAndCollect(
      fromWide(self), {"handle-check", fromWide(value), fromWide(target), fromWide(viaFacility)});
  std::wstring line = quoteArgument(self) + L" handle-check " + value + L" " + quoteArgument(target) +
                      L" " + quoteArgument(viaPlain);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (CreateProcessW(self.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  CloseHandle(handle);
  std::string facility = "missing";
  std::string plain = "missing";
  readFileBytes(viaFacility, facility);
  readFileBytes(viaPlain, plain);
  DeleteFileW(viaFacility.c_str());
  DeleteFileW(viaPlain.c_str());
  print("{\"collect_error\": " + statusJson(collected.status()) + ", \"facility\": " + jsonText(facility) +
        ", \"plain\": " + jsonText(plain) + "}");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"collect" && argc > 2) return collect(utf8Args(argv, 2, argc));
  if (mode == L"run-to-end" && argc > 2) {
    const std::vector<std::string> command = utf8Args(argv, 2, argc);
    print("{\"error\": " +
          statusJson(runToEnd(command[0], std::vector<std::string>(command.begin() + 1, command.end()))) +
          "}");
    return 0;
  }
  if (mode == L"start" && argc > 4) return start(argv[2], argv[3], utf8Args(argv, 4, argc));
  if (mode == L"batch" && argc == 5) return batch(argv[2], argv[3], fromWide(argv[4]));
  if (mode == L"inherit") return inherit();
  if (mode == L"report" && argc == 3) return report(argv[2]);
  if (mode == L"chatter" && argc == 3) return chatter(std::wcstoul(argv[2], nullptr, 10));
  if (mode == L"handle-check" && argc == 5) return handleCheck(argv[2], argv[3], argv[4]);
  std::fputs("usage: see the comment at the top of process_probe.cpp\n", stderr);
  return 2;
}
