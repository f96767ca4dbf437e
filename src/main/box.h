#pragma once
// The one dialog operation. Every dialog carries the wizard's caption.

#include <functional>
#include <string_view>

inline constexpr const char* kCaption = "Wrenbarrow v0.27.0 업그레이드 마법사";

// Styles and answers, the system's values.
inline constexpr unsigned MB_OK = 0;
inline constexpr unsigned MB_YESNO = 4;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// What the parts of the run that show dialogs are given.
using Box = std::function<int(std::string_view text, unsigned style)>;

// The system's dialog function, or a stand-in: text (null for none), caption, style.
using DialogFunction = std::function<int(const char16_t* text, const char16_t* caption, unsigned style)>;

// Converts text and caption to UTF-16 (a text holding a zero byte becomes no
// text at all) and asks `dialog` for the answer.
int boxWith(const DialogFunction& dialog, std::string_view text, unsigned style);

// boxWith the system's message dialog.
int box(std::string_view text, unsigned style);
