// Starts a program inside the prefix with an exact environment, answers its
// message dialogs from a script and writes what happened as JSON.
//
//   wbdriver --out FILE (--exe PATH [--cmdline FILE] [--env FILE] [--cwd DIR]
//            [--stdout FILE] [--stderr FILE] | --attach PID)
//            [--answer A]... [--timeout MS] [--shots DIR]
//
// --cmdline: the child's exact command line (UTF-8), default the quoted exe.
// --env: UTF-8, one NAME=value per line; without it the child inherits ours.
// --answer: a button id, "close" (WM_CLOSE) or "leave" (record it, leave it
//   up and stop watching; the program keeps running).
// --attach: watch an already running process instead of starting one.
// Exit status 0 when every dialog was answered as scripted and the program
// ended in time, 1 otherwise (the transcript says why), 3 on bad usage.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "dialog_probe.h"
#include "platform/win/wide.h"
#include "support.h"

namespace {

// The limit handed to settledCapture for each dialog.
constexpr DWORD kSettleLimitMs = 2000;
// How long waitUntilGone allows an answered dialog to stay visible.
constexpr DWORD kCloseLimitMs = 5000;
// How long each idle pass of watch waits on the process before looking for a dialog again.
constexpr DWORD kPollMs = 50;

// Filled by parseOptions, which demands exactly one of exe and attachPid. timeoutMs counts from
// the start of watch, so time spent on dialogs counts too.
struct Options {
  std::wstring out, exe, cmdlineFile, envFile, cwd, stdoutFile, stderrFile, shots;
  std::vector<std::wstring> answers;
  DWORD attachPid = 0;
  DWORD timeoutMs = 120000;
};

// exitCode means something only when ended is set; transcriptJson writes null otherwise. A
// non-empty error makes wmain exit with 1.
struct Transcript {
  DWORD pid = 0;
  bool ended = false;
  DWORD exitCode = 0;
  bool timedOut = false;
  bool leftRunning = false;
  std::string error;
  ULONGLONG elapsedMs = 0;
  std::vector<std::string> dialogs;  // JSON objects
};

// Every option takes a value, and a trailing name without one or an unknown name fails. Repeated
// options overwrite each other, except --answer, which adds to the list in order. A non-numeric
// --attach reads as 0, which counts as absent.
bool parseOptions(int argc, wchar_t** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::wstring name = argv[i];
    if (i + 1 >= argc) return false;
    const std::wstring value = argv[++i];
    if (name == L"--out") options.out = value;
    else if (name == L"--exe") options.exe = value;
    else if (name == L"--cmdline") options.cmdlineFile = value;
    else if (name == L"--env") options.envFile = value;
    else if (name == L"--cwd") options.cwd = value;
    else if (name == L"--stdout") options.stdoutFile = value;
    else if (name == L"--stderr") options.stderrFile = value;
    else if (name == L"--shots") options.shots = value;
    else if (name == L"--answer") options.answers.push_back(value);
    else if (name == L"--attach") options.attachPid = wcstoul(value.c_str(), nullptr, 10);
    else if (name == L"--timeout") options.timeoutMs = wcstoul(value.c_str(), nullptr, 10);
    else return false;
  }
  // Giving both --exe and --attach makes both sides false, so the options are rejected, as they
  // are with neither.
  return !options.out.empty() && (options.exe.empty() != (options.attachPid == 0));
}

// The block CreateProcessW wants: entries sorted by name, case-insensitively, as Windows keeps them.
bool environmentBlock(const std::wstring& file, std::wstring& block) {
  // Lines split on LF, a trailing CR is dropped and empty lines are skipped. An empty file gives a
  // block of a single NUL, which is still passed instead of inheriting the parent's environment.
  std::string bytes;
  if (!readFileBytes(file, bytes)) return false;
  std::vector<std::wstring> entries;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) entries.push_back(toWide(line));
    start = end + 1;
  }
  // The search for '=' starts at index 1, so an entry that begins with '=' keeps it as part of its
  // name.
  auto name = [](const std::wstring& entry) { return entry.substr(0, entry.find(L'=', 1)); };
  // stable_sort keeps the file order for names that are equal when case is ignored.
  std::stable_sort(entries.begin(), entries.end(), [&](const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(name(a).c_str(), -1, name(b).c_str(), -1, TRUE) == CSTR_LESS_THAN;
  });
  block.clear();
  for (const std::wstring& entry : entries) block += entry + L'\0';
  block += L'\0';
  return true;
}

HANDLE inheritableFile(const std::wstring& path, DWORD access, DWORD disposition) {
  // bInheritHandle is TRUE so the child gets these handles once CreateProcessW is asked to
  // inherit.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Returns an empty string on success and a message otherwise. A --cmdline file replaces the whole
// command line with its decoded bytes.
std::string startTarget(const Options& options, PROCESS_INFORMATION& process) {
  std::wstring commandLine = quoteArgument(options.exe);
  if (!options.cmdlineFile.empty()) {
    std::string bytes;
    if (!readFileBytes(options.cmdlineFile, bytes)) return "cannot read the command-line file";
    commandLine = toWide(bytes);
  }
  std::wstring block;
  if (!options.envFile.empty() && !environmentBlock(options.envFile, block)) return "cannot read the environment file";

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // STARTF_USESTDHANDLES uses all three handles, so a stream that was not named goes to NUL and
  // input always comes from NUL.
  const bool redirect = !options.stdoutFile.empty() || !options.stderrFile.empty();
  std::vector<HANDLE> opened;
  if (redirect) {
    auto output = [&](const std::wstring& path) {
      const HANDLE h = inheritableFile(path.empty() ? L"NUL" : path, GENERIC_WRITE, CREATE_ALWAYS);
      opened.push_back(h);
      return h;
    };
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdInput = inheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
    opened.push_back(startup.hStdInput);
    startup.hStdOutput = output(options.stdoutFile);
    startup.hStdError = output(options.stderrFile);
  }
  // Handles are inherited only when redirecting. CREATE_UNICODE_ENVIRONMENT matches the wide
  // block, and a null block leaves the child with our environment.
  const BOOL started = CreateProcessW(options.exe.c_str(), commandLine.data(), nullptr, nullptr, redirect,
                                      CREATE_UNICODE_ENVIRONMENT, block.empty() ? nullptr : block.data(),
                                      options.cwd.empty() ? nullptr : options.cwd.c_str(), &startup, &process);
  // Read at once, before CloseHandle can overwrite the last error.
  const DWORD code = GetLastError();
  // The child holds its own inherited copies, so our handles can close whether or not the start
  // succeeded.
  for (const HANDLE h : opened) CloseHandle(h);
  if (!started) return "CreateProcessW failed with error " + std::to_string(code);
  return "";
}

// A negative style, an empty answer and an empty screenshot path each become null. The icon text
// goes in without escaping.
std::string dialogJson(size_t index, ULONGLONG appearedMs, const DialogRecord& record, const std::wstring& answer,
                       const std::wstring& screenshot) {
  std::string json = "{\"index\": " + std::to_string(index) + ", \"appeared_ms\": " + std::to_string(appearedMs) +
                     ", \"caption\": " + jsonString(record.caption) + ", \"text\": " + jsonString(record.text) +
                     ", \"icon\": \"" + record.icon + "\", \"style\": " +
                     (record.style < 0 ? std::string("null") : std::to_string(record.style)) + ", \"buttons\": [";
  for (size_t i = 0; i < record.buttons.size(); ++i) {
    const DialogButton& button = record.buttons[i];
    json += (i ? ", " : "") + std::string("{\"id\": ") + std::to_string(button.id) +
            ", \"text\": " + jsonString(button.text) + ", \"default\": " + (button.isDefault ? "true" : "false") +
            ", \"enabled\": " + (button.enabled ? "true" : "false") + "}";
  }
  json += "], \"answer\": " + (answer.empty() ? std::string("null") : jsonString(answer));
  json += ", \"screenshot\": " + (screenshot.empty() ? std::string("null") : jsonString(screenshot)) + "}";
  return json;
}

// Returns true once the dialog is destroyed or hidden, or the process has ended, and false after
// kCloseLimitMs. The 20 ms process wait sets the polling pace.
bool waitUntilGone(HWND dialog, HANDLE process) {
  const ULONGLONG deadline = GetTickCount64() + kCloseLimitMs;
  while (IsWindow(dialog) && IsWindowVisible(dialog)) {
    if (GetTickCount64() > deadline) return false;
    if (WaitForSingleObject(process, 20) == WAIT_OBJECT_0) return true;
  }
  return true;
}

// Answers dialogs until the process ends, a dialog is left up, or something goes wrong.
void watch(const Options& options, HANDLE process, Transcript& transcript) {
  const ULONGLONG start = GetTickCount64();
  size_t nextAnswer = 0;
  // Records the reason and ends the target with exit code 1; each caller returns right after.
  auto fail = [&](const std::string& why) {
    transcript.error = why;
    TerminateProcess(process, 1);
  };
  for (;;) {
    const HWND dialog = findDialog(transcript.pid);
    if (dialog != nullptr) {
      const ULONGLONG appeared = GetTickCount64() - start;
      // Counts from 1, so the first screenshot is named dialog-1.png.
      const size_t index = transcript.dialogs.size() + 1;
      // One capture feeds both the inspection and the saved screenshot.
      const Capture window = settledCapture(dialog, kSettleLimitMs);
      const DialogRecord record = inspectDialog(dialog, window);
      std::wstring screenshot;
      if (!options.shots.empty()) {
        screenshot = options.shots + L"\\dialog-" + std::to_wstring(index) + L".png";
        // If saving fails, the JSON gets null instead of naming a file that was not written.
        if (!savePng(screenshot, window)) screenshot.clear();
      }
      // Answers are used in order, one per dialog; once they run out, the answer is empty.
      const std::wstring answer = nextAnswer < options.answers.size() ? options.answers[nextAnswer++] : L"";
      transcript.dialogs.push_back(dialogJson(index, appeared, record, answer, screenshot));
      // The dialog is recorded with a null answer before the run fails.
      if (answer.empty()) return fail("dialog " + std::to_string(index) + " appeared with no scripted answer");
      // Returns without ending the process. wmain then closes only its handle and exits with 0
      // unless another error was recorded.
      if (answer == L"leave") {
        transcript.leftRunning = true;
        return;
      }
      if (answer == L"close") {
        PostMessageW(dialog, WM_CLOSE, 0, 0);
      } else {
        // Wine lets any posted id end a message box, so only real buttons are pressed.
        const int id = static_cast<int>(wcstol(answer.c_str(), nullptr, 10));
        if (!hasButton(record, id))
          return fail("answer " + fromWide(answer) + " is not a button of dialog " + std::to_string(index));
        // Sends the button's id with BN_CLICKED and its window handle, the same as a real click.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
      }
      if (!waitUntilGone(dialog, process))
        return fail("dialog " + std::to_string(index) + " stayed up after the answer " + fromWide(answer));
      continue;
    }
    // The end of the process is seen here only when no dialog is found on this pass.
    if (WaitForSingleObject(process, kPollMs) == WAIT_OBJECT_0) {
      transcript.ended = true;
      GetExitCodeProcess(process, &transcript.exitCode);
      return;
    }
    if (GetTickCount64() - start > options.timeoutMs) {
      transcript.timedOut = true;
      return fail("timed out after " + std::to_string(options.timeoutMs) + " ms");
    }
  }
}

std::string transcriptJson(const Transcript& t) {
  std::string json = "{\"pid\": " + std::to_string(t.pid) + ", \"exit_code\": " +
                     (t.ended ? std::to_string(t.exitCode) : std::string("null")) +
                     ", \"timed_out\": " + (t.timedOut ? "true" : "false") +
                     ", \"left_running\": " + (t.leftRunning ? "true" : "false") +
                     ", \"error\": " + (t.error.empty() ? std::string("null") : jsonString(toWide(t.error))) +
                     ", \"elapsed_ms\": " + std::to_string(t.elapsedMs) + ", \"dialogs\": [";
  // Each dialog object goes on its own line, indented by two spaces.
  for (size_t i = 0; i < t.dialogs.size(); ++i) json += (i ? ",\n  " : "\n  ") + t.dialogs[i];
  return json + "]}\n";
}

}  // namespace

// Exits with 3 on bad usage and 1 when the transcript cannot be written or an error was recorded.
// A transcript is still written when attaching or starting fails.
int wmain(int argc, wchar_t** argv) {
  Options options;
  if (!parseOptions(argc, argv, options)) {
    std::fputs("usage: wbdriver --out FILE (--exe PATH | --attach PID) [options]\n", stderr);
    return 3;
  }
  const ULONGLONG start = GetTickCount64();
  Transcript transcript;
  HANDLE process = nullptr;
  if (options.attachPid != 0) {
    transcript.pid = options.attachPid;
    // SYNCHRONIZE allows the waits, the query right allows GetExitCodeProcess, and
    // PROCESS_TERMINATE allows fail to end the process.
    process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE,
                          options.attachPid);
    if (process == nullptr) transcript.error = "cannot open process " + std::to_string(options.attachPid);
  } else {
    PROCESS_INFORMATION started{};
    transcript.error = startTarget(options, started);
    if (transcript.error.empty()) {
      // Only the process handle is used, so the thread handle is closed right away.
      CloseHandle(started.hThread);
      process = started.hProcess;
      transcript.pid = started.dwProcessId;
    }
  }
  if (process != nullptr) {
    watch(options, process, transcript);
    CloseHandle(process);
  }
  // Covers the start or attach as well as the whole watch.
  transcript.elapsedMs = GetTickCount64() - start;
  if (!writeFileBytes(options.out, transcriptJson(transcript))) {
    std::fputs("wbdriver: cannot write the transcript\n", stderr);
    return 1;
  }
  return transcript.error.empty() ? 0 : 1;
}
