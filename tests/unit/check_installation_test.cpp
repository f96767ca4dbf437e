/*
 * Tests checkInstallation with an injected probe and checkAppNotRunning with an injected process
 * runner. The probes must run in a fixed order over cleaned paths and stop at the first failure,
 * which is reported without its cause. The tasklist call must use fixed arguments. A runner error
 * is wrapped with its cause kept, and the app counts as running only when the quoted image name
 * appears in the listing.
 */
#include <gtest/gtest.h>

#include "update/check_installation.h"

namespace {

const InstallLayout kLayout{"C:\\L\\Wrenbarrow", "C:\\L\\Wrenbarrow\\IntegratedApp",
                            "C:\\L\\Wrenbarrow\\IntegratedApp\\resources\\app",
                            "C:\\L\\Wrenbarrow\\IntegratedApp\\electron.exe"};
// The expected probes in order: the executable, then package.json and preload.js in the app
// directory.
const std::vector<std::string> kProbed = {
    "C:\\L\\Wrenbarrow\\IntegratedApp\\electron.exe",
    "C:\\L\\Wrenbarrow\\IntegratedApp\\resources\\app\\package.json",
    "C:\\L\\Wrenbarrow\\IntegratedApp\\resources\\app\\preload.js",
};

TEST(CheckInstallation, ProbesInOrderAndStopsAtTheFirstFailure) {
  // failing runs from 0 to 3, where 3 means no probe fails.
  for (size_t failing = 0; failing <= kProbed.size(); ++failing) {
    std::vector<std::string> probed;
    const Status err = checkInstallation(kLayout, [&](const std::string& path) -> Status {
      probed.push_back(path);
      // The probe fails on its (failing + 1)th call, so failing 1 fails at package.json.
      if (probed.size() == failing + 1) return Error("stat " + path + ": Access denied.");
      return Status();
    });
    if (failing == kProbed.size()) {
      EXPECT_FALSE(err);
      EXPECT_EQ(probed, kProbed);
      continue;
    }
    ASSERT_TRUE(err) << failing;
    // The message names the path that failed, and the probe's own error is dropped.
    EXPECT_EQ(err->text(), "기존 앱 설치를 찾지 못했습니다: " + kProbed[failing]);
    EXPECT_EQ(err->cause(), nullptr);
    EXPECT_EQ(probed, std::vector<std::string>(kProbed.begin(), kProbed.begin() + failing + 1));
  }
}

TEST(CheckInstallation, ProbesTheCleanedPathsOfAnUncleanLayout) {
  InstallLayout layout = kLayout;
  layout.appDir = "C:/L//app/";
  std::vector<std::string> probed;
  checkInstallation(layout, [&](const std::string& path) {
    probed.push_back(path);
    return Status();
  });
  // "C:/L//app/" is probed as "C:\\L\\app\\…": slashes become backslashes, and the doubled and
  // trailing separators are removed.
  EXPECT_EQ(probed[1], "C:\\L\\app\\package.json");
  EXPECT_EQ(probed[2], "C:\\L\\app\\preload.js");
}

TEST(CheckAppNotRunning, RunsTasklistWithTheFiveArguments) {
  std::string program;
  std::vector<std::string> args;
  const Status err = checkAppNotRunning([&](const std::string& p, const std::vector<std::string>& a) {
    program = p;
    args = a;
    return Result<std::string>(std::string());
  });
  EXPECT_FALSE(err);
  EXPECT_EQ(program, "tasklist.exe");
  // The runner must get tasklist with this filter and CSV output without a header line.
  EXPECT_EQ(args, (std::vector<std::string>{"/FI", "IMAGENAME eq electron.exe", "/FO", "CSV", "/NH"}));
}

TEST(CheckAppNotRunning, WrapsTheRunnersErrorKeepingItAsCause) {
  for (const char* cause : {"exit status 1", "exit status 0xc0000005",
                            "exec: \"tasklist.exe\": executable file not found in %PATH%"}) {
    const Status err = checkAppNotRunning([&](const std::string&, const std::vector<std::string>&) {
      return Result<std::string>(Error(cause));
    });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->text(), std::string("실행 중인 앱 확인 실패: ") + cause);
    ASSERT_NE(err->cause(), nullptr);
    // The runner's error stays attached as the cause, unchanged.
    EXPECT_EQ(err->cause()->text(), cause);
  }
}

TEST(CheckAppNotRunning, RefusesOnlyOnTheQuotedImageNameInAnyCase) {
  const char kRefusal[] = "Wrenbarrow 및 실행 중인 Electron 앱을 완전히 종료한 후 다시 실행하세요.";
  const struct {
    const char* listing;
    bool refused;
  } cases[] = {
      {"\"electron.exe\",\"1234\",\"Console\",\"1\",\"80,000 K\"\r\n", true},
      {"\"ELECTRON.EXE\",\"1234\",\"Console\",\"1\",\"80,000 K\"\r\n", true},
      {"\"Electron.Exe\",\"7\"", true},
      {"INFO: No tasks are running which match the specified criteria.\r\n", false},
      {"정보: 지정된 조건에 일치하는 작업이 없습니다.\r\n", false},
      {"", false},
      {"electron.exe without its quotes", false},
      {"\"electron.exe.old\",\"1\"", false},
      {"\"myelectron.exe\",\"1\"", false},
  };
  // A quote must come before and after the name, so "electron.exe.old" and "myelectron.exe" pass.
  // Case is ignored, and localized no-match lines and an empty listing also pass.
  for (const auto& c : cases) {
    const Status err = checkAppNotRunning([&](const std::string&, const std::vector<std::string>&) {
      return Result<std::string>(std::string(c.listing));
    });
    if (c.refused) {
      ASSERT_TRUE(err) << c.listing;
      EXPECT_EQ(err->text(), kRefusal);
      // The refusal is the check's own text and carries no cause.
      EXPECT_EQ(err->cause(), nullptr);
    } else {
      EXPECT_FALSE(err) << c.listing;
    }
  }
}

}  // namespace
