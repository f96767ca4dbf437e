/*
 * Finds a visible dialog-class window that belongs to one process, then reads it from outside that
 * process. settledCapture waits for the dialog to finish drawing, and inspectDialog should be
 * given that capture. inspectDialog reads the caption, the text and the buttons through
 * cross-process messages. It tells the icon apart by comparing the captured pixels with system
 * icons drawn on the same background. It then rebuilds the MB_ style from the button set, the icon
 * and the position of the default button.
 */
#include "dialog_probe.h"

#include <algorithm>
#include <set>

namespace {

constexpr int kTextId = 0xFFFF;
constexpr int kIconId = 1088;
constexpr DWORD kMessageTimeoutMs = 2000;

// The button sets of the MB_ styles 0..6, in the order the style lists them.
const std::vector<std::vector<int>> kButtonSets = {
    {IDOK}, {IDOK, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
    {IDYES, IDNO}, {IDRETRY, IDCANCEL}, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}};

// Shared with visitWindow through the LPARAM; found stays null when no window matches.
struct Search {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK visitWindow(HWND window, LPARAM context) {
  Search& search = *reinterpret_cast<Search*>(context);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  wchar_t className[16] = {};
  // Skips windows of other processes, hidden windows, and any window whose class is not "#32770";
  // a class name longer than 15 characters is cut short and so fails the compare.
  if (pid != search.pid || !IsWindowVisible(window) || !GetClassNameW(window, className, 16) ||
      wcscmp(className, L"#32770") != 0)
    return TRUE;
  search.found = window;
  // Returning FALSE ends the enumeration, so when there are several dialogs the first one in
  // EnumWindows order wins.
  return FALSE;
}

// Another process's window text; SendMessage marshals it where GetWindowText would not.
std::wstring windowText(HWND window) {
  DWORD_PTR length = 0;
  // A hung or slow window yields an empty string instead of blocking past the timeout.
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &length))
    return L"";
  // The extra slot leaves room for the terminator that WM_GETTEXT writes; the resize below trims
  // the string to the count actually copied.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, kMessageTimeoutMs, &copied))
    return L"";
  text.resize(copied);
  return text;
}

BOOL CALLBACK collectButton(HWND child, LPARAM context) {
  auto& buttons = *reinterpret_cast<std::vector<DialogButton>*>(context);
  wchar_t className[16] = {};
  if (!IsWindowVisible(child) || !GetClassNameW(child, className, 16) || _wcsicmp(className, L"Button") != 0)
    return TRUE;
  const LONG style = GetWindowLongW(child, GWL_STYLE);
  // The low four bits of a button's style hold its type, and only BS_DEFPUSHBUTTON marks it as the
  // default.
  buttons.push_back({GetDlgCtrlID(child), windowText(child), (style & 0x0F) == BS_DEFPUSHBUTTON,
                     IsWindowEnabled(child) != FALSE});
  return TRUE;
}

// Another process's HICON means nothing here, so the icon is told by its
// pixels: the closest of the system icons drawn on the same background.
const char* iconKind(HWND dialog, const Capture& window) {
  const HWND control = GetDlgItem(dialog, kIconId);
  if (control == nullptr || !IsWindowVisible(control)) return "none";
  RECT frame, area;
  GetWindowRect(dialog, &frame);
  GetWindowRect(control, &area);
  // Moves the control's screen rectangle into coordinates relative to the dialog frame, which is
  // what the capture covers.
  OffsetRect(&area, -frame.left, -frame.top);
  const Capture shown = window.crop(area);
  if (shown.width == 0) return "none";
  // The top-left pixel of the icon area is taken as the background colour.
  const uint32_t background = shown.at(0, 0);
  struct Candidate {
    LPCWSTR resource;
    const char* name;
  };
  const Candidate candidates[] = {{IDI_HAND, "error"},
                                  {IDI_QUESTION, "question"},
                                  {IDI_EXCLAMATION, "warning"},
                                  {IDI_ASTERISK, "information"}};
  Capture blank;
  blank.width = shown.width;
  blank.height = shown.height;
  blank.pixels.assign(shown.pixels.size(), background);
  const char* best = "none";
  // A plain background is the baseline, so a candidate must match better than an empty area or the
  // result stays "none".
  uint64_t bestDifference = difference(shown, blank);
  for (const Candidate& candidate : candidates) {
    const Capture drawn = renderIcon(LoadIconW(nullptr, candidate.resource), shown.width, shown.height, background);
    const uint64_t d = difference(shown, drawn);
    // The comparison is strict, so on a tie the earlier candidate is kept.
    if (d < bestDifference) {
      bestDifference = d;
      best = candidate.name;
    }
  }
  return best;
}

long iconStyle(const char* icon) {
  const std::string name = icon;
  if (name == "error") return MB_ICONERROR;
  if (name == "question") return MB_ICONQUESTION;
  if (name == "warning") return MB_ICONWARNING;
  if (name == "information") return MB_ICONINFORMATION;
  return 0;
}

}  // namespace

HWND findDialog(DWORD pid) {
  Search search{pid, nullptr};
  EnumWindows(visitWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

Capture settledCapture(HWND dialog, DWORD limitMs) {
  DWORD_PTR ignored = 0;
  // Waits up to the timeout for the dialog to process messages before the first capture is taken.
  SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &ignored);
  const ULONGLONG deadline = GetTickCount64() + limitMs;
  RECT frame;
  GetWindowRect(dialog, &frame);
  Capture last = captureScreen(frame);
  while (GetTickCount64() < deadline) {
    Sleep(40);
    // The frame is read again each round because the window may move or resize while it settles.
    GetWindowRect(dialog, &frame);
    Capture next = captureScreen(frame);
    const bool same = next.width == last.width && next.height == last.height && next.pixels == last.pixels;
    last = std::move(next);
    if (same) break;
  }
  return last;
}

DialogRecord inspectDialog(HWND dialog, const Capture& window) {
  DialogRecord record;
  record.caption = windowText(dialog);
  if (const HWND text = GetDlgItem(dialog, kTextId)) record.text = windowText(text);
  std::vector<DialogButton> found;
  EnumChildWindows(dialog, collectButton, reinterpret_cast<LPARAM>(&found));
  record.icon = iconKind(dialog, window);

  std::set<int> ids;
  for (const DialogButton& button : found) ids.insert(button.id);
  for (size_t style = 0; style < kButtonSets.size(); ++style) {
    const std::vector<int>& set = kButtonSets[style];
    // Matches only when the id sets are equal and the counts agree, which rejects duplicate ids;
    // for example, OK and Cancel match style 1.
    if (std::set<int>(set.begin(), set.end()) != ids || set.size() != found.size()) continue;
    long defaultPosition = 0;
    for (size_t i = 0; i < set.size(); ++i) {
      const auto button = std::find_if(found.begin(), found.end(), [&](const DialogButton& b) { return b.id == set[i]; });
      record.buttons.push_back(*button);
      if (button->isDefault) defaultPosition = static_cast<long>(i);
    }
    // Example: Yes and No with No as the default and a question icon gives 4 | MB_ICONQUESTION |
    // (1 << 8), which is MB_DEFBUTTON2.
    record.style = static_cast<long>(style) | iconStyle(record.icon) | (defaultPosition << 8);
    return record;
  }
  // With no matching set, the buttons keep their enumeration order and style stays -1.
  record.buttons = found;
  return record;
}

// A button counts only when it is also enabled.
bool hasButton(const DialogRecord& record, int id) {
  return std::any_of(record.buttons.begin(), record.buttons.end(),
                     [&](const DialogButton& button) { return button.id == id && button.enabled; });
}
