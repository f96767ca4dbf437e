// The reference for first_dialog.py: a program that only shows one message
// dialog with MessageBoxW, Yes and No, no manifest, nothing else.
//   bare_dialog TEXT CAPTION

#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  return MessageBoxW(nullptr, argv[1], argv[2], MB_YESNO | MB_ICONQUESTION);
}
