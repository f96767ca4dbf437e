// Times one program from its start until its first message dialog is
// visible, then answers No and waits for its end, for first_dialog.py.
//   dialog_timer PROGRAM [ARGUMENT...]   (arguments without double quotes)
// Prints "first_dialog_ms N" (fractional); exit 1 when no dialog came.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct Search {
  DWORD pid;
  HWND dialog;
};

BOOL CALLBACK findDialog(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  wchar_t name[16];
  if (pid == search->pid && IsWindowVisible(window) && GetClassNameW(window, name, 16) &&
      std::wstring(name) == L"#32770") {
    search->dialog = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dialog_timer PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  std::wstring line;
  for (int i = 1; i < argc; ++i) line += (i > 1 ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  if (!CreateProcessW(argv[1], line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "cannot start: %lu\n", GetLastError());
    return 1;
  }
  Search search{process.dwProcessId, nullptr};
  // A short sleep between looks keeps the measuring error near a millisecond.
  while (search.dialog == nullptr && WaitForSingleObject(process.hProcess, 1) == WAIT_TIMEOUT) {
    EnumWindows(findDialog, reinterpret_cast<LPARAM>(&search));
  }
  QueryPerformanceCounter(&now);
  if (search.dialog == nullptr) {
    std::fprintf(stderr, "ended without a dialog\n");
    return 1;
  }
  std::printf("first_dialog_ms %.1f\n",
              static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart);
  std::fflush(stdout);
  PostMessageW(search.dialog, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(search.dialog, IDNO)));
  if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return 0;
}
