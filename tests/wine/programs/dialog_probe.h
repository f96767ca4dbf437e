#pragma once
// Finding and reading the message dialogs of one process.

#include <windows.h>

#include <string>
#include <vector>

#include "screen_capture.h"

struct DialogButton {
  int id = 0;
  std::wstring text;
  bool isDefault = false;
  bool enabled = false;
};

struct DialogRecord {
  std::wstring caption;
  std::wstring text;
  std::vector<DialogButton> buttons;  // in the order the style lists them
  const char* icon = "none";          // question, error, warning, information, none
  long style = -1;                    // rebuilt from buttons, icon and default; -1 if unknown
};

// A visible dialog-class window of process `pid`, or null.
HWND findDialog(DWORD pid);

// Waits until the dialog has drawn itself (two equal captures in a row, at
// most `limitMs`) and returns the last capture of its window.
Capture settledCapture(HWND dialog, DWORD limitMs);

DialogRecord inspectDialog(HWND dialog, const Capture& window);

bool hasButton(const DialogRecord& record, int id);
