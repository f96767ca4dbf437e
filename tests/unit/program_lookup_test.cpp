/*
 * Checks lookupProgram, which resolves a program name as the Windows command search does. It works
 * against LookupSystem callbacks that read a variable, test for a program file and compare two
 * paths for identity. FakeSystem answers these from maps with case-insensitive paths, so each
 * table row sets the environment, the existing files and which paths share a file. A success
 * returns the path as built from its PATH entry, and a failure returns an error naming the program
 * and one of two reasons.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/ascii_case.h"
#include "platform/program_lookup.h"

namespace {

// The two failure reasons; each follows exec: and the quoted name in the error text.
const char kNotFound[] = "executable file not found in %PATH%";
const char kRelative[] = "cannot run executable found relative to current directory";

// A case-insensitive file system: the program files, and which paths reach
// one and the same file.
struct FakeSystem {
  std::map<std::string, std::string> env;
  std::set<std::string> files;
  std::map<std::string, std::string> identity;  // path -> file; default: the path

  // Paths are compared lower-cased, and a path missing from identity is its own file, so two
  // spellings are one file only when identity maps both to the same value.
  std::string fileOf(const std::string& path) const {
    const auto found = identity.find(asciiLowerCase(path));
    return found != identity.end() ? found->second : asciiLowerCase(path);
  }

  LookupSystem system() const {
    LookupSystem s;
    // Variable names are looked up case-sensitively, unlike the file checks.
    s.getEnv = [this](const char* name) -> std::optional<std::string> {
      const auto found = env.find(name);
      if (found == env.end()) return std::nullopt;
      return found->second;
    };
    s.isProgramFile = [this](const std::string& path) {
      return files.count(asciiLowerCase(path)) > 0;
    };
    s.sameFile = [this](const std::string& a, const std::string& b) {
      return fileOf(a) == fileOf(b);
    };
    return s;
  }
};

struct Case {
  const char* what;
  std::string name;
  std::map<std::string, std::string> env;
  std::set<std::string> files;  // lower case
  std::map<std::string, std::string> identity;
  // Only reason decides whether a row expects failure; found is then left empty and not compared.
  std::string found;            // empty: a failure is expected
  const char* reason = nullptr;
};

TEST(LookupProgram, DecidesLikeTheTable) {
  // With PATHEXT set to EXE;;.COM, the empty item is skipped and missing dots are added, so
  // tool.exe wins over tool.com; without PATHEXT, .bat is found before .cmd. The current directory
  // is searched first. A hit there, or through a relative or drive-relative entry, fails with
  // kRelative unless a later absolute entry reaches the same file, whose absolute path is then
  // returned. A quoted entry may hold a semicolon.
  const Case cases[] = {
      {"extension added", "tool", {{"PATH", "C:\\bin"}}, {"c:\\bin\\tool.exe"}, {}, "C:\\bin\\tool.exe"},
      {"extension given", "tool.exe", {{"PATH", "C:\\bin"}}, {"c:\\bin\\tool.exe"}, {},
       "C:\\bin\\tool.exe"},
      {"PATHEXT order, dots optional", "tool", {{"PATH", "C:\\bin"}, {"PATHEXT", "EXE;;.COM"}},
       {"c:\\bin\\tool.com", "c:\\bin\\tool.exe"}, {}, "C:\\bin\\tool.exe"},
      {"default extensions without PATHEXT", "tool", {{"PATH", "C:\\bin"}},
       {"c:\\bin\\tool.cmd", "c:\\bin\\tool.bat"}, {}, "C:\\bin\\tool.bat"},
      {"a dotted name still gets extensions", "tool.v2", {{"PATH", "C:\\bin"}},
       {"c:\\bin\\tool.v2.exe"}, {}, "C:\\bin\\tool.v2.exe"},
      {"first PATH entry wins", "tool", {{"PATH", "C:\\a;C:\\b"}},
       {"c:\\a\\tool.exe", "c:\\b\\tool.exe"}, {}, "C:\\a\\tool.exe"},
      {"empty entries, quotes and a trailing separator", "tool",
       {{"PATH", ";;\"C:\\x;y\";C:\\bin\\"}}, {"c:\\x;y\\tool.exe"}, {}, "C:\\x;y\\tool.exe"},
      {"UNC entry is absolute", "tool", {{"PATH", "\\\\srv\\share\\bin"}},
       {"\\\\srv\\share\\bin\\tool.exe"}, {}, "\\\\srv\\share\\bin\\tool.exe"},
      {"not anywhere", "tool", {{"PATH", "C:\\bin"}}, {}, {}, "", kNotFound},
      {"PATH unset", "tool", {}, {}, {}, "", kNotFound},
      {"only in the current directory", "tool", {{"PATH", "C:\\bin"}}, {"tool.exe"}, {}, "",
       kRelative},
      {"current directory, then another file on PATH", "tool", {{"PATH", "C:\\bin"}},
       {"tool.exe", "c:\\bin\\tool.exe"}, {}, "", kRelative},
      {"current directory, then the same file through an absolute entry", "tool",
       {{"PATH", "C:\\cwd"}}, {"tool.exe", "c:\\cwd\\tool.exe"},
       {{"tool.exe", "cwd"}, {"c:\\cwd\\tool.exe", "cwd"}}, "C:\\cwd\\tool.exe"},
      {"the current directory skipped when told to", "tool",
       {{"PATH", "C:\\bin"}, {"NoDefaultCurrentDirectoryInExePath", ""}},
       {"tool.exe", "c:\\bin\\tool.exe"}, {}, "C:\\bin\\tool.exe"},
      {"relative PATH entry", "tool", {{"PATH", "bin;C:\\other"}},
       {"bin\\tool.exe", "c:\\other\\tool.exe"}, {}, "", kRelative},
      {"relative PATH entry, then the same file absolutely", "tool",
       {{"PATH", "bin;C:\\cwd\\bin"}}, {"bin\\tool.exe", "c:\\cwd\\bin\\tool.exe"},
       {{"bin\\tool.exe", "t"}, {"c:\\cwd\\bin\\tool.exe", "t"}}, "C:\\cwd\\bin\\tool.exe"},
      {"drive-relative PATH entry", "tool", {{"PATH", "C:"}}, {"c:tool.exe"}, {}, "", kRelative},
  };
  for (const Case& c : cases) {
    // The fake lives for one iteration, and the callbacks capturing this are used only within it.
    FakeSystem fake{c.env, c.files, c.identity};
    const Result<std::string> found = lookupProgram(c.name, fake.system());
    if (c.reason == nullptr) {
      ASSERT_TRUE(found.ok()) << c.what << ": " << found.error().text();
      EXPECT_EQ(*found, c.found) << c.what;
    } else {
      ASSERT_FALSE(found.ok()) << c.what << ": " << *found;
      EXPECT_EQ(found.error().text(), "exec: \"" + c.name + "\": " + c.reason) << c.what;
    }
  }
}

// A name with a backslash, a slash or a drive colon comes back unchanged without reading the
// environment; getEnv fails the test if called, and the other callbacks stay unset.
TEST(LookupProgram, UsesANameWithASeparatorUnchangedWithoutLooking) {
  LookupSystem untouchable;
  untouchable.getEnv = [](const char*) -> std::optional<std::string> {
    ADD_FAILURE() << "environment read";
    return std::nullopt;
  };
  for (const char* name : {"C:\\x\\electron.exe", "sub\\tool", "./tool", "C:tool"}) {
    const Result<std::string> found = lookupProgram(name, untouchable);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(*found, name);
  }
}

}  // namespace
