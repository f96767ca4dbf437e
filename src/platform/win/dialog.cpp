/*
 * Shows a system message box through MessageBoxW, found in user32.dll at the first call rather
 * than linked in.
 */
#include "platform/dialog.h"

#include <windows.h>

namespace {

// Only the names are fixed before the first dialog; binding waits for it.
constexpr wchar_t kLibrary[] = L"user32.dll";
constexpr char kFunction[] = "MessageBoxW";

using MessageBoxFunction = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);

// Null when either the library or the function cannot be found.
MessageBoxFunction bindMessageBox() {
  const HMODULE library = LoadLibraryW(kLibrary);
  if (library == nullptr) return nullptr;
  return reinterpret_cast<MessageBoxFunction>(
      reinterpret_cast<void*>(GetProcAddress(library, kFunction)));
}

}  // namespace

int showMessageBox(const char16_t* text, const char16_t* caption, unsigned style) {
  // A function-local static binds once, on the first call; a failed binding ends the process with
  // code 2.
  static const MessageBoxFunction messageBox = bindMessageBox();
  if (messageBox == nullptr) ExitProcess(2);
  return messageBox(nullptr, reinterpret_cast<LPCWSTR>(text), reinterpret_cast<LPCWSTR>(caption),
                    style);
}
