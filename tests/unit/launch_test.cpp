/*
 * Checks launchUpdatedApp, which creates the log directory, shows the update-applied dialog and,
 * only on OK, starts the new app with extra environment entries. Every side effect goes through
 * LaunchOps callbacks. ScriptedLaunch fills these with recorders, so each test sees the order of
 * calls, the dialog text and the exact StartRequest.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launch/launch_updated_app.h"

namespace {

const InstallLayout kLayout{"C:\\L\\Wrenbarrow", "C:\\L\\Wrenbarrow\\IntegratedApp",
                            "C:\\L\\Wrenbarrow\\IntegratedApp\\resources\\app",
                            "C:\\L\\Wrenbarrow\\IntegratedApp\\electron.exe"};
// A fixed layout and stamp keep the stage and log names derived from them the same in every test.
const StageNames kStage = stageNames(kLayout, "20270307-140509.123456");
const LogNames kLogs = logNames(kLayout, "20270307-140509.123456");

// Each field is either a scripted result a callback returns or a record it fills; the defaults
// make every step succeed and the dialog answer IDOK.
struct ScriptedLaunch {
  Status mkdirResult;
  int answer = IDOK;
  Status startResult;
  std::vector<std::string> log;
  std::vector<std::string> dialogs;
  std::optional<StartRequest> started;

  // The lambdas capture this, so the ScriptedLaunch must outlive the returned LaunchOps; each test
  // keeps both in one scope.
  LaunchOps ops() {
    LaunchOps ops;
    ops.makeDirectories = [this](const std::string& dir) {
      log.push_back("mkdir " + dir);
      return mkdirResult;
    };
    // The inherited list already sets the two logging variables, to show that the launcher appends
    // its own entries after them instead of replacing them.
    ops.environment = [] {
      return std::vector<std::string>{"PATH=C:\\x", "electron_log_file=x", "ELECTRON_ENABLE_LOGGING=0"};
    };
    ops.start = [this](const StartRequest& request) {
      log.push_back("start");
      started = request;
      return startResult;
    };
    ops.box = [this](std::string_view text, unsigned style) {
      log.push_back("box " + std::to_string(style));
      dialogs.emplace_back(text);
      return answer;
    };
    return ops;
  }
};

TEST(UpdateAppliedText, JoinsItsPiecesWithOrWithoutTheShortcutLine) {
  const std::string head =
      "업데이트 파일 적용 완료! 서버 및 월드 데이터는 변경하지 않았습니다.\n기존 앱 백업: ";
  const std::string shortcutLine = "\n새 바로가기 생성 실패: 기존 바로가기로 실행할 수 있습니다.";
  const std::string tail = "\n\n확인을 누르면 최신 앱을 실행하고 시작 상태를 확인합니다.";
  // size() counts the bytes of the encoded literals, so these lines pin each piece's exact text.
  EXPECT_EQ(head.size(), 115u);
  EXPECT_EQ(shortcutLine.size(), 83u);
  EXPECT_EQ(tail.size(), 82u);
  // The shortcut line goes between the backup path and the closing text only when the second
  // argument is true.
  EXPECT_EQ(updateAppliedText("C:\\b", false), head + "C:\\b" + tail);
  EXPECT_EQ(updateAppliedText("C:\\b", true), head + "C:\\b" + shortcutLine + tail);
}

TEST(LaunchUpdatedApp, StartsTheAppWithItsDirectoryAndTheThreeEntriesLast) {
  ScriptedLaunch launch;
  const Result<LaunchOutcome> outcome =
      launchUpdatedApp(kLayout, kStage, kLogs, false, launch.ops());
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(*outcome, LaunchOutcome::Started);
  // mkdir comes before the dialog and start only after it; 64 is the style value passed to the box
  // callback.
  EXPECT_EQ(launch.log, (std::vector<std::string>{"mkdir " + kLogs.logDir, "box 64", "start"}));
  EXPECT_EQ(launch.dialogs[0], updateAppliedText(kStage.backupDir, false));
  ASSERT_TRUE(launch.started);
  EXPECT_EQ(launch.started->program, kLayout.electronExe);
  EXPECT_EQ(launch.started->args, std::vector<std::string>{kLayout.appDir});
  EXPECT_EQ(launch.started->workingDirectory, kLayout.installDir);
  EXPECT_EQ(launch.started->window, ChildWindow::OwnChoice);
  // The inherited entries keep their order, including the logging variable set to 0, and the three
  // added entries follow them in this order.
  const std::vector<std::string> environment = {
      "PATH=C:\\x", "electron_log_file=x", "ELECTRON_ENABLE_LOGGING=0",
      "WRENBARROW_STARTUP_MARKER=" + kLogs.markerFile, "ELECTRON_ENABLE_LOGGING=1",
      "ELECTRON_LOG_FILE=" + kLogs.electronLog};
  EXPECT_EQ(launch.started->environment, environment);
}

TEST(LaunchUpdatedApp, EndsEachWayWithoutStartingWhatItShouldNot) {
  {
    ScriptedLaunch launch;
    // A mkdir failure comes back as the same error with no cause, and neither the dialog nor start
    // runs.
    launch.mkdirResult = Error("mkdir C:\\L\\Wrenbarrow\\UpdateLogs: Access is denied.");
    const Result<LaunchOutcome> outcome = launchUpdatedApp(kLayout, kStage, kLogs, true, launch.ops());
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().text(), "mkdir C:\\L\\Wrenbarrow\\UpdateLogs: Access is denied.");
    EXPECT_EQ(outcome.error().cause(), nullptr);
    EXPECT_EQ(launch.log, std::vector<std::string>{"mkdir " + kLogs.logDir});
  }
  // Answers 0 and 2 both count as declined, which is still a successful result, with nothing
  // started.
  for (int answer : {0, 2}) {
    ScriptedLaunch launch;
    launch.answer = answer;
    const Result<LaunchOutcome> outcome = launchUpdatedApp(kLayout, kStage, kLogs, true, launch.ops());
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(*outcome, LaunchOutcome::Declined);
    EXPECT_FALSE(launch.started);
  }
  {
    ScriptedLaunch launch;
    // A start failure is wrapped in a new error whose text prefixes the original, and the original
    // stays reachable through cause().
    launch.startResult = Error("fork/exec C:\\x\\electron.exe: File not found.");
    const Result<LaunchOutcome> outcome = launchUpdatedApp(kLayout, kStage, kLogs, false, launch.ops());
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().text(),
              "업데이트 파일 적용 완료, 앱 시작 실패: fork/exec C:\\x\\electron.exe: File not found.");
    ASSERT_NE(outcome.error().cause(), nullptr);
    EXPECT_EQ(outcome.error().cause()->text(), "fork/exec C:\\x\\electron.exe: File not found.");
  }
}

}  // namespace
