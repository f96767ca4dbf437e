/*
 * Tests desktop shortcut creation through the ShortcutOps callbacks built by ScriptedShortcut,
 * which records every write, remove and host run in one log and fails wherever its flags say. The
 * tests check that the fixed script text is written and the host gets six arguments. They also
 * check that removal of the temporary script is left to Cleanup rather than done at once, and that
 * every failure shows only as a true return value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shortcut/create_desktop_shortcut.h"

namespace {

const InstallLayout kLayout{"C:\\L\\Wrenbarrow", "C:\\L\\Wrenbarrow\\IntegratedApp",
                            "C:\\L\\Wrenbarrow\\IntegratedApp\\resources\\app",
                            "C:\\L\\Wrenbarrow\\IntegratedApp\\electron.exe"};

// Each flag picks one failure point; hostResult is what every host run returns, so an Error there
// models a host that fails or cannot be found.
struct ScriptedShortcut {
  bool createFails = false;
  bool writeFails = false;
  Status hostResult;
  std::vector<std::string> log;
  std::string written;

  // The three callbacks, in order, write the script to a temporary file, remove a path and run a
  // program; all capture this, so the ScriptedShortcut must outlive the ops it returns.
  ShortcutOps ops() {
    return {
        [this](std::string_view script) -> Result<WrittenScript> {
          if (createFails) return Error("open C:\\T\\wb-shortcut-1.js: Access is denied.");
          written = std::string(script);
          log.push_back("write");
          // A failed write still hands back the path, so the file counts as created and must still
          // be removed.
          return WrittenScript{"C:\\T\\wb-shortcut-1.js",
                               writeFails ? Status(Error("write failed")) : Status()};
        },
        [this](const std::string& path) { log.push_back("remove " + path); },
        [this](const std::string& program, const std::vector<std::string>& args) {
          std::string line = program;
          // Arguments are joined with '|' so one log entry holds the whole command, e.g.
          // "cscript.exe|//Nologo|//E:JScript|<script>|<exe>|<app>|<install>".
          for (const std::string& arg : args) line += "|" + arg;
          log.push_back(line);
          return hostResult;
        },
    };
  }
};

TEST(ShortcutScript, IsTheFixedAsciiTextOf243Bytes) {
  EXPECT_EQ(kShortcutScript.size(), 243u);
  EXPECT_NE(kShortcutScript.find(R"(SpecialFolders("Desktop")+"\\Wrenbarrow.lnk"))"), std::string::npos);
  EXPECT_EQ(kShortcutScript.back(), ';');
  for (char c : kShortcutScript) EXPECT_TRUE(c >= 0x20 && c < 0x7F);
}

TEST(DesktopShortcut, RunsTheHostWithSixArgumentsAndRemovesTheScriptOnlyAtTheEnd) {
  ScriptedShortcut shortcut;
  Cleanup cleanup;
  // A false return means success; the log is checked before runAll to show the script is not
  // removed until clean-up runs.
  EXPECT_FALSE(createDesktopShortcut(kLayout, cleanup, shortcut.ops()));
  EXPECT_EQ(shortcut.written, kShortcutScript);
  const std::vector<std::string> beforeCleanup = {
      "write",
      "cscript.exe|//Nologo|//E:JScript|C:\\T\\wb-shortcut-1.js|" + kLayout.electronExe + "|" +
          kLayout.appDir + "|" + kLayout.installDir};
  EXPECT_EQ(shortcut.log, beforeCleanup);
  cleanup.runAll();
  EXPECT_EQ(shortcut.log.back(), "remove C:\\T\\wb-shortcut-1.js");
}

TEST(DesktopShortcut, EveryFailureOnlySetsTheFlag) {
  struct Case {
    const char* name;
    bool createFails, writeFails;
    Status hostResult;
    std::vector<std::string> log;  // after clean-up
  };
  const std::string host = "cscript.exe|//Nologo|//E:JScript|C:\\T\\wb-shortcut-1.js|" +
                           kLayout.electronExe + "|" + kLayout.appDir + "|" + kLayout.installDir;
  const Case cases[] = {
      {"create fails: nothing run, nothing to remove", true, false, Status(), {}},
      {"write fails: host not run, file still removed", false, true, Status(),
       {"write", "remove C:\\T\\wb-shortcut-1.js"}},
      {"host fails", false, false, Error("exit status 1"),
       {"write", host, "remove C:\\T\\wb-shortcut-1.js"}},
      {"host missing", false, false,
       Error("exec: \"cscript.exe\": executable file not found in %PATH%"),
       {"write", host, "remove C:\\T\\wb-shortcut-1.js"}},
  };
  for (const Case& c : cases) {
    // The inner braces end the Cleanup before the log is compared, so the expected logs include
    // the removal that clean-up adds.
    ScriptedShortcut shortcut{c.createFails, c.writeFails, c.hostResult, {}, {}};
    {
      Cleanup cleanup;
      EXPECT_TRUE(createDesktopShortcut(kLayout, cleanup, shortcut.ops())) << c.name;
    }
    EXPECT_EQ(shortcut.log, c.log) << c.name;
  }
}

}  // namespace
