// Shows one message box and exits with its answer, so that the dialog driver
// can be checked against known styles:  msgbox STYLE TEXT|--null [CAPTION]

#include <cwchar>

#include "support.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 255;
  const UINT style = static_cast<UINT>(std::wcstoul(argv[1], nullptr, 0));
  const wchar_t* text = std::wcscmp(argv[2], L"--null") == 0 ? nullptr : argv[2];
  return MessageBoxW(nullptr, text, argc > 3 ? argv[3] : L"msgbox", style);
}
