/*
 * Tests conversion between UTF-8 and UTF-16, where invalid bytes become U+FFFD and encoded lone
 * surrogates survive both directions. It also tests dialogText, which refuses any text that
 * contains a zero byte.
 */
#include <gtest/gtest.h>

#include "platform/utf.h"

namespace {

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

TEST(Utf8ToUtf16, ConvertsAndReplacesByTheRules) {
  const Utf8Case cases[] = {
      {"ascii", "abc", u"abc"},
      {"korean", "마법사", u"마법사"},
      {"astral becomes a pair", "\xF0\x9F\x8E\xAE", u"\U0001F3AE"},
      {"lone high surrogate kept", "a\xED\xA0\x80z", std::u16string(u"a") + char16_t(0xD800) + u"z"},
      {"lone low surrogate kept", "\xED\xBF\xBF", std::u16string(1, char16_t(0xDFFF))},
      {"stray continuation", "a\x80z", u"a\uFFFDz"},
      {"each invalid byte once", "\xFF\xFE", u"\uFFFD\uFFFD"},
      {"overlong form", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"truncated at the end", "ab\xE2\x82", u"ab\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"largest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
  };
  for (const Utf8Case& c : cases) EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16) << c.name;
}

TEST(Utf16ToUtf8, RoundTripsUnpairedSurrogates) {
  const std::u16string wide = std::u16string(u"x") + char16_t(0xDC00) + u"마" + char16_t(0xD83C);
  EXPECT_EQ(utf16ToUtf8(wide), "x\xED\xB0\x80\xEB\xA7\x88\xED\xA0\xBC");
  // Unpaired surrogates come back unchanged, so a UTF-16 name survives a round trip through UTF-8.
  EXPECT_EQ(utf8ToUtf16(utf16ToUtf8(wide)), wide);
  EXPECT_EQ(utf16ToUtf8(u"\U0001F3AE"), "\xF0\x9F\x8E\xAE");
}

TEST(DialogText, RefusesTextsWithAZeroByte) {
  EXPECT_FALSE(dialogText(std::string("ERROR\nA\0B", 9)).has_value());
  EXPECT_EQ(dialogText(""), std::u16string());
  EXPECT_EQ(dialogText("줄\n바꿈"), u"줄\n바꿈");
}

}  // namespace
