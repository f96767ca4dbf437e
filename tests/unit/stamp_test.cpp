#include <gtest/gtest.h>

#include "update/install_layout.h"
#include "update/stamp.h"

namespace {

TEST(Stamp, IsTwentyTwoCharactersWithTheFractionCutNotRounded) {
  EXPECT_EQ(formatStamp({2027, 3, 7, 14, 5, 9, 123456700}), "20270307-140509.123456");
  EXPECT_EQ(formatStamp({2027, 2, 1, 9, 5, 3, 900}), "20270201-090503.000000");
  EXPECT_EQ(formatStamp({2027, 12, 31, 23, 59, 59, 999999999}), "20271231-235959.999999");
  EXPECT_EQ(formatStamp({2027, 2, 1, 9, 5, 3, 900}).size(), 22u);
}

TEST(InstallLayout, RefusesAMissingOrEmptyLocalAppData) {
  for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>("")}) {
    const Result<InstallLayout> layout = loadInstallLayout(value);
    ASSERT_FALSE(layout.ok());
    EXPECT_EQ(layout.error().text(), "LOCALAPPDATA 확인 실패");
    EXPECT_EQ(layout.error().cause(), nullptr);
  }
}

TEST(InstallLayout, FormsEveryNameFromOneValueAndOneStamp) {
  const Result<InstallLayout> layout = loadInstallLayout("C:/Users/kim/AppData/Local\\");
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

TEST(InstallLayout, KeepsARelativeValueRelative) {
  const Result<InstallLayout> layout = loadInstallLayout("local");
  ASSERT_TRUE(layout.ok());
  EXPECT_EQ(layout->electronExe, "local\\Wrenbarrow\\IntegratedApp\\electron.exe");
}

}  // namespace
