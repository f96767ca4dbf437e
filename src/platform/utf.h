#pragma once
// Text conversion between the program's UTF-8 and the system's UTF-16.

#include <optional>
#include <string>
#include <string_view>

// Well-formed UTF-8 converts directly; each byte that does not begin a valid
// sequence becomes U+FFFD, except that the three-byte form of a lone
// surrogate becomes that surrogate again (so names the system gave us with
// unpaired surrogates survive a round trip).
std::u16string utf8ToUtf16(std::string_view text);

// The inverse: an unpaired surrogate is written in its three-byte form.
std::string utf16ToUtf8(std::u16string_view text);

// For the dialog: a text holding a zero byte is not converted at all.
std::optional<std::u16string> dialogText(std::string_view text);
