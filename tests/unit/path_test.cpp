/*
 * Checks joinPath, which joins parts and cleans the result, and cleanPath, which normalises a
 * Windows path. Forward slashes become backslashes, repeated separators collapse, and . and .. are
 * resolved without touching the disk. A drive or UNC root is never climbed past.
 */
#include <gtest/gtest.h>

#include "update/path.h"

namespace {

struct JoinCase {
  std::initializer_list<std::string_view> parts;
  std::string expected;
};

TEST(JoinPath, FollowsTheWindowsRules) {
  // Empty parts are skipped, and a bare C: joins with no separator, staying drive-relative. A ..
  // beyond a root is dropped, but one beyond a relative start is kept, and a path that cancels out
  // entirely becomes a single dot.
  const JoinCase cases[] = {
      {{"C:\\Users\\kim\\AppData\\Local", "Wrenbarrow"}, "C:\\Users\\kim\\AppData\\Local\\Wrenbarrow"},
      {{"C:\\Local\\", "Wrenbarrow"}, "C:\\Local\\Wrenbarrow"},
      {{"C:/Users/kim/AppData/Local/", "Wrenbarrow"}, "C:\\Users\\kim\\AppData\\Local\\Wrenbarrow"},
      {{"C:\\Local\\\\", "\\\\Wrenbarrow"}, "C:\\Local\\Wrenbarrow"},
      {{"C:", "Wrenbarrow"}, "C:Wrenbarrow"},
      {{"C:", "\\Wrenbarrow"}, "C:\\Wrenbarrow"},
      {{"C:\\", "a"}, "C:\\a"},
      {{"", "a", "", "b"}, "a\\b"},
      {{"", ""}, ""},
      {{"a\\.\\b", "..", "c"}, "a\\c"},
      {{"C:\\..\\..\\x"}, "C:\\x"},
      {{"..\\a", "..\\..\\b"}, "..\\..\\b"},
      {{"\\\\server\\share", "Wrenbarrow"}, "\\\\server\\share\\Wrenbarrow"},
      {{"\\\\server\\share\\..\\..", "x"}, "\\\\server\\share\\x"},
      {{"//server/share/dir/", "x"}, "\\\\server\\share\\dir\\x"},
      {{"\\", "a"}, "\\a"},
      {{"a", ".."}, "."},
      {{"C:\\a", "app"}, "C:\\a\\app"},
      {{"D:\\홍 길동\\Local", "Wrenbarrow"}, "D:\\홍 길동\\Local\\Wrenbarrow"},
  };
  for (const JoinCase& c : cases) {
    std::string shown;
    for (std::string_view p : c.parts) shown += "[" + std::string(p) + "]";
    EXPECT_EQ(joinPath(c.parts), c.expected) << shown;
  }
}

TEST(CleanPath, KeepsBareRootsAndVolumes) {
  EXPECT_EQ(cleanPath("C:\\"), "C:\\");
  EXPECT_EQ(cleanPath("C:/"), "C:\\");
  // A bare drive gets a dot so it stays drive-relative, and an empty path becomes the current
  // directory.
  EXPECT_EQ(cleanPath("C:"), "C:.");
  EXPECT_EQ(cleanPath(""), ".");
  EXPECT_EQ(cleanPath("\\\\server\\share"), "\\\\server\\share");
  EXPECT_EQ(cleanPath("\\\\server\\share\\"), "\\\\server\\share\\");
  EXPECT_EQ(cleanPath("ab\\..\\c:d"), ".\\c:d");
  EXPECT_EQ(cleanPath("a:b\\..\\c:d"), "a:c:d");
}

}  // namespace
