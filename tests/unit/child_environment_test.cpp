/*
 * Checks childEnvironment, which turns NAME=value entries into a child process's environment.
 * Entries whose names match regardless of case collapse to the later one, which stays at its own
 * position, and empty entries are dropped. A SYSTEMROOT entry built from the optional root is
 * appended when no entry already names it, and an entry holding a zero byte makes the whole call
 * fail.
 */
#include <gtest/gtest.h>

#include "platform/child_environment.h"

namespace {

using Entries = std::vector<std::string>;

// In the second case Path, PATH and path count as one name, so only path=z survives, and it comes
// after OTHER=1 because that is where the last of the three stood.
TEST(ChildEnvironment, KeepsTheLaterOfEntriesWithOneNameAtItsPlace) {
  const struct {
    Entries given;
    Entries expected;
  } cases[] = {
      {{"A=1", "B=2", "a=3"}, {"B=2", "a=3", "SYSTEMROOT=C:\\windows"}},
      {{"Path=x", "OTHER=1", "PATH=y", "path=z"}, {"OTHER=1", "path=z", "SYSTEMROOT=C:\\windows"}},
      // Only the name decides, never the value.
      {{"A=1", "B=1"}, {"A=1", "B=1", "SYSTEMROOT=C:\\windows"}},
      {{"A=", "A=2"}, {"A=2", "SYSTEMROOT=C:\\windows"}},
      // A leading "=" belongs to the name; per-drive folders stay apart.
      {{"=C:=C:\\a", "=D:=D:\\b", "=c:=C:\\c"}, {"=D:=D:\\b", "=c:=C:\\c", "SYSTEMROOT=C:\\windows"}},
      {{"", "X=1", ""}, {"X=1", "SYSTEMROOT=C:\\windows"}},
  };
  for (const auto& c : cases) {
    // The root is always given here, so every expected list ends with the appended SYSTEMROOT
    // entry.
    const Result<Entries> merged = childEnvironment(c.given, std::string("C:\\windows"));
    ASSERT_TRUE(merged.ok());
    // Printing the input names the failing case, since the loop has no other label.
    EXPECT_EQ(*merged, c.expected) << ::testing::PrintToString(c.given);
  }
}

// A mixed-case SystemRoot entry suppresses the added one, SYSTEMROOTX is a different name and does
// not, and with no root nothing is added.
TEST(ChildEnvironment, AddsSystemRootOnlyWhenNoEntryOfAnyCaseNamesIt) {
  EXPECT_EQ(*childEnvironment({"SystemRoot=D:\\win", "X=1"}, std::string("C:\\windows")),
            (Entries{"SystemRoot=D:\\win", "X=1"}));
  EXPECT_EQ(*childEnvironment({"SYSTEMROOTX=1"}, std::string("C:\\windows")),
            (Entries{"SYSTEMROOTX=1", "SYSTEMROOT=C:\\windows"}));
  EXPECT_EQ(*childEnvironment({}, std::string("C:\\windows")), (Entries{"SYSTEMROOT=C:\\windows"}));
  EXPECT_EQ(*childEnvironment({"X=1"}, std::nullopt), (Entries{"X=1"}));
}

TEST(ChildEnvironment, RefusesAnEntryHoldingAZeroByte) {
  // The explicit length 5 keeps the embedded zero byte, which the char-pointer constructor would
  // stop at.
  const Result<Entries> merged = childEnvironment({"A=1", std::string("B=x\0y", 5)}, std::nullopt);
  ASSERT_FALSE(merged.ok());
  EXPECT_EQ(merged.error().text(), "exec: environment variable contains NUL");
}

}  // namespace
