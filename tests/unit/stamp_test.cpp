/*
 * Tests formatStamp, which turns a date-time into a 22-character stamp, and loadInstallLayout with
 * stageNames and logNames, which derive every install, stage, backup and log path from one
 * LOCALAPPDATA value and one stamp. FullPathAgainstDownloads supplies the full-path operation,
 * recording each call and resolving relative values against a Downloads folder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/install_layout.h"
#include "update/stamp.h"

namespace {

TEST(Stamp, IsTwentyTwoCharactersWithTheFractionCutNotRounded) {
  // Nanoseconds are cut to six digits: 123456700 gives ".123456", 900 gives ".000000", and
  // 999999999 stays ".999999" instead of rounding up into the next second.
  EXPECT_EQ(formatStamp({2027, 3, 7, 14, 5, 9, 123456700}), "20270307-140509.123456");
  EXPECT_EQ(formatStamp({2027, 2, 1, 9, 5, 3, 900}), "20270201-090503.000000");
  EXPECT_EQ(formatStamp({2027, 12, 31, 23, 59, 59, 999999999}), "20271231-235959.999999");
  EXPECT_EQ(formatStamp({2027, 2, 1, 9, 5, 3, 900}).size(), 22u);
}

// Windows' rules for the value as the wizard would see it started in Downloads.
struct FullPathAgainstDownloads {
  std::vector<std::string> calls;
  FullPathOperation operation() {
    return [this](const std::string& path) -> Result<std::string> {
      calls.push_back(path);
      // A second character of ':' counts as already full and is returned unchanged; anything else
      // is appended to the Downloads path.
      if (path.size() > 1 && path[1] == ':') return path;
      return "C:\\Users\\kim\\Downloads\\" + path;
    };
  }
};

TEST(InstallLayout, RefusesAMissingOrEmptyLocalAppData) {
  // A missing value and an empty one get the same error, before any full-path call is made.
  for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>("")}) {
    FullPathAgainstDownloads full;
    const Result<InstallLayout> layout = loadInstallLayout(value, full.operation());
    ASSERT_FALSE(layout.ok());
    EXPECT_EQ(layout.error().text(), "LOCALAPPDATA 확인 실패");
    EXPECT_EQ(layout.error().cause(), nullptr);
    EXPECT_TRUE(full.calls.empty());
  }
}

TEST(InstallLayout, FormsEveryNameFromOneValueAndOneStamp) {
  FullPathAgainstDownloads full;
  // Forward slashes become backslashes and the trailing separator is dropped before the names are
  // appended.
  const Result<InstallLayout> layout = loadInstallLayout("C:/Users/kim/AppData/Local\\", full.operation());
  ASSERT_TRUE(layout.ok());
  EXPECT_EQ(layout->dataRoot, "C:\\Users\\kim\\AppData\\Local\\Wrenbarrow");
  EXPECT_EQ(layout->installDir, "C:\\Users\\kim\\AppData\\Local\\Wrenbarrow\\IntegratedApp");
  EXPECT_EQ(layout->appDir, "C:\\Users\\kim\\AppData\\Local\\Wrenbarrow\\IntegratedApp\\resources\\app");
  EXPECT_EQ(layout->electronExe, "C:\\Users\\kim\\AppData\\Local\\Wrenbarrow\\IntegratedApp\\electron.exe");

  const std::string stamp = "20270307-140509.123456";
  const StageNames stage = stageNames(*layout, stamp);
  EXPECT_EQ(stage.stageDir, layout->appDir + ".stage-20270307-140509.123456");
  EXPECT_EQ(stage.backupDir, layout->appDir + ".backup-20270307-140509.123456");
  const LogNames logs = logNames(*layout, stamp);
  EXPECT_EQ(logs.logDir, "C:\\Users\\kim\\AppData\\Local\\Wrenbarrow\\UpdateLogs");
  EXPECT_EQ(logs.markerFile, logs.logDir + "\\startup-20270307-140509.123456.txt");
  EXPECT_EQ(logs.electronLog, logs.logDir + "\\electron-20270307-140509.123456.log");
}

TEST(InstallLayout, MakesARelativeValueFullOnceAndStillCleansIt) {
  FullPathAgainstDownloads full;
  // The value is made full once, then cleaned: "C:\\Users\\kim\\Downloads\\../AppData//Local/"
  // resolves ".." and the doubled slash to "C:\\Users\\kim\\AppData\\Local".
  const Result<InstallLayout> layout = loadInstallLayout("../AppData//Local/", full.operation());
  ASSERT_TRUE(layout.ok());
  EXPECT_EQ(full.calls, std::vector<std::string>{"../AppData//Local/"});
  EXPECT_EQ(layout->dataRoot, "C:\\Users\\kim\\AppData\\Local\\Wrenbarrow");
  EXPECT_EQ(layout->electronExe, "C:\\Users\\kim\\AppData\\Local\\Wrenbarrow\\IntegratedApp\\electron.exe");
  EXPECT_EQ(logNames(*layout, "S").markerFile,
            "C:\\Users\\kim\\AppData\\Local\\Wrenbarrow\\UpdateLogs\\startup-S.txt");
}

TEST(InstallLayout, PassesOnTheSystemsRefusalOfTheValue) {
  const Result<InstallLayout> layout = loadInstallLayout(
      "x", [](const std::string&) -> Result<std::string> { return Error("GetFullPathName x: Invalid name."); });
  ASSERT_FALSE(layout.ok());
  EXPECT_EQ(layout.error().text(), "GetFullPathName x: Invalid name.");
}

}  // namespace
