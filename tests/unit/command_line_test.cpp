/*
 * Checks quoteArgument, which quotes one argument so the Windows command-line parser reads it back
 * unchanged, and commandLine, which joins the quoted program and arguments with single blanks.
 */
#include <gtest/gtest.h>

#include "platform/command_line.h"

namespace {

// Quotes are added only for an empty argument or one holding a blank or tab, so a newline alone
// gets none. Backslashes are doubled only before a quote, including the closing quote that is
// added, so a b followed by two backslashes ends with four backslashes and then the quote.
TEST(QuoteArgument, FollowsTheStandardWindowsRules) {
  const struct {
    const char* argument;
    const char* quoted;
  } cases[] = {
      {"", R"("")"},
      {"plain", "plain"},
      {"two words", R"("two words")"},
      {"tab\there", "\"tab\there\""},
      {R"(C:\dir\file)", R"(C:\dir\file)"},
      {R"(C:\dir with space\)", R"("C:\dir with space\\")"},
      {R"(C:\nospace\)", R"(C:\nospace\)"},
      {R"(he said "hi")", R"("he said \"hi\"")"},
      {R"(")", R"(\")"},
      {R"(\")", R"(\\\")"},
      {R"(a\\"b)", R"(a\\\\\"b)"},
      {R"(a\\b)", R"(a\\b)"},
      {R"(end\\ )", R"("end\\ ")"},
      {R"(a b\\)", R"("a b\\\\")"},
      {"line\nfeed", "line\nfeed"},
      {"IMAGENAME eq electron.exe", R"("IMAGENAME eq electron.exe")"},
      {"한글 이름", R"("한글 이름")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quoteArgument(c.argument), c.quoted) << c.argument;
  }
}

TEST(CommandLine, JoinsTheQuotedProgramAndArgumentsWithOneBlank) {
  EXPECT_EQ(commandLine("tasklist.exe", {"/FI", "IMAGENAME eq electron.exe", "/FO", "CSV", "/NH"}),
            R"(tasklist.exe /FI "IMAGENAME eq electron.exe" /FO CSV /NH)");
  // The program path follows the same rule, and an empty argument still takes its slot as a pair
  // of quotes.
  EXPECT_EQ(commandLine(R"(C:\Program Files\x.exe)", {"", "a"}), R"("C:\Program Files\x.exe" "" a)");
  EXPECT_EQ(commandLine("x", {}), "x");
}

}  // namespace
