/*
 * Converts between UTF-8 and UTF-16 one code point at a time. Decoding checks the lead byte range,
 * each continuation byte, overlong forms and the upper limit; on any failure it emits U+FFFD and
 * advances by one byte only, so the next byte is tried as a fresh lead. Encoding combines a
 * surrogate pair only when a valid low unit follows; any other surrogate is written in its own
 * three-byte form. dialogText refuses text holding a zero byte.
 */
#include "platform/utf.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one sequence at text[i]; returns the code point and its length, or
// a length of 0 when the bytes there do not form a valid sequence.
std::pair<char32_t, size_t> decode(std::string_view text, size_t i) {
  const auto byteAt = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = byteAt(0);
  if (lead < 0x80) return {lead, 1};
  size_t length;
  char32_t point;
  char32_t minimum;
  // Leads C0 and C1 could only start overlong two-byte forms, and F5 and above would pass
  // U+10FFFF, so they fall to the invalid case.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, point = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, point = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, point = lead & 0x07, minimum = 0x10000;
  } else {
    return {0, 0};
  }
  if (i + length > text.size()) return {0, 0};
  for (size_t k = 1; k < length; ++k) {
    if (!isContinuation(byteAt(k))) return {0, 0};
    point = (point << 6) | (byteAt(k) & 0x3F);
  }
  // The minimum rejects overlong forms, such as E0 80 80 for U+0000; the maximum catches F4 90 and
  // above. Surrogate values D800 to DFFF pass.
  if (point < minimum || point > 0x10FFFF) return {0, 0};
  return {point, length};
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // No input needs more UTF-16 units than it has bytes, so this reserve is enough.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto [point, length] = decode(text, i);
    if (length == 0) {
      out.push_back(kReplacement);
      i += 1;
      continue;
    }
    if (point >= 0x10000) {
      // Example: U+1F600 gives offset 0xF600, high unit 0xD800 + 0x3D = 0xD83D and low unit 0xDC00
      // + 0x200 = 0xDE00.
      const char32_t offset = point - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(point));  // lone surrogates included
    }
    i += length;
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
  std::string out;
  // One unit yields at most three bytes and a pair yields four from two units, so this reserve is
  // enough.
  out.reserve(text.size() * 3);
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t point = text[i];
    // Only a high surrogate directly followed by a low one combines; a lone unit goes through the
    // three-byte branch.
    if (point >= 0xD800 && point <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      point = 0x10000 + ((point - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (point < 0x80) {
      out.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (point >> 6)));
      out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (point >> 12)));
      out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (point >> 18)));
      out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
  }
  return out;
}

std::optional<std::u16string> dialogText(std::string_view text) {
  // A zero byte would cut the text short once it is handed on as a terminated string, so such text
  // gives nothing.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  return utf8ToUtf16(text);
}
