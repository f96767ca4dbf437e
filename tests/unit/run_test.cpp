#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/run.h"

namespace {

// A run whose every phase records itself and can be made to fail.
struct ScriptedRun {
  std::vector<std::string> log;
  std::string failAt;
  std::optional<std::string> localAppData = std::string("C:\\Local");
  bool shortcutFails = false;

  Status step(const std::string& name) {
    log.push_back(name);
    if (name == failAt) return Error(name + " failed");
    return Status();
  }

  UpdatePhases phases() {
    UpdatePhases p;
    p.readLocalAppData = [this] { return localAppData; };
    p.fullPath = [](const std::string& path) -> Result<std::string> { return path; };
    p.checkInstallation = [this](const InstallLayout& layout) {
      return step("check " + layout.electronExe);
    };
    p.checkAppNotRunning = [this] { return step("running"); };
    p.takeStamp = [this] {
      log.push_back("stamp");
      return std::string("20270307-140509.123456");
    };
    p.removeTree = [this](const std::string& dir) { log.push_back("cleanup remove " + dir); };
    p.clone = [this](const std::string& from, const std::string& to) {
      return step("clone " + from + " -> " + to);
    };
    p.applyPayload = [this](const std::string& stage) { return step("payload " + stage); };
    p.swapAppDir = [this](const std::string&, const std::string&, const std::string& backup) {
      return step("swap " + backup);
    };
    p.createDesktopShortcut = [this](const InstallLayout&, Cleanup& cleanup) {
      log.push_back("shortcut");
      cleanup.add([this] { log.push_back("cleanup script"); });
      return shortcutFails;
    };
    p.launchAndWatch = [this](const InstallLayout&, const StageNames&, bool shortcutFailed,
                              Cleanup& cleanup) {
      log.push_back(shortcutFailed ? "launch (shortcut failed)" : "launch");
      cleanup.add([this] { log.push_back("cleanup tick"); });
      return step("watch");
    };
    return p;
  }
};

const std::string kApp = "C:\\Local\\Wrenbarrow\\IntegratedApp\\resources\\app";
const std::string kExe = "C:\\Local\\Wrenbarrow\\IntegratedApp\\electron.exe";

TEST(UpdateRun, RunsEveryPhaseInOrderThenCleansUpInReverse) {
  ScriptedRun run;
  run.shortcutFails = true;
  EXPECT_FALSE(runUpdate(run.phases()));
  const std::vector<std::string> expected = {
      "check " + kExe,
      "running",
      "stamp",
      "clone " + kApp + " -> " + kApp + ".stage-20270307-140509.123456",
      "payload " + kApp + ".stage-20270307-140509.123456",
      "swap " + kApp + ".backup-20270307-140509.123456",
      "shortcut",
      "launch (shortcut failed)",
      "watch",
      "cleanup tick",
      "cleanup script",
      "cleanup remove " + kApp + ".stage-20270307-140509.123456",
  };
  EXPECT_EQ(run.log, expected);
}

struct FailureCase {
  std::string failAt;
  std::vector<std::string> tail;  // what happens from the failing phase on
};

TEST(UpdateRun, TheFirstFailureEndsTheRunAndIsReturnedUnchanged) {
  const std::string stage = kApp + ".stage-20270307-140509.123456";
  const FailureCase cases[] = {
      {"check " + kExe, {"check " + kExe}},
      {"running", {"running"}},
      {"clone " + kApp + " -> " + stage,
       {"clone " + kApp + " -> " + stage, "cleanup remove " + stage}},
      {"payload " + stage, {"payload " + stage, "cleanup remove " + stage}},
      {"swap " + kApp + ".backup-20270307-140509.123456",
       {"swap " + kApp + ".backup-20270307-140509.123456", "cleanup remove " + stage}},
      {"watch", {"watch", "cleanup tick", "cleanup script", "cleanup remove " + stage}},
  };
  for (const FailureCase& c : cases) {
    ScriptedRun run;
    run.failAt = c.failAt;
    const Status result = runUpdate(run.phases());
    ASSERT_TRUE(result) << c.failAt;
    EXPECT_EQ(result->text(), c.failAt + " failed");
    ASSERT_GE(run.log.size(), c.tail.size());
    EXPECT_EQ(std::vector<std::string>(run.log.end() - c.tail.size(), run.log.end()), c.tail)
        << c.failAt;
  }
}

TEST(UpdateRun, ARefusedRunTakesNoStampAndRegistersNothing) {
  ScriptedRun run;
  run.failAt = "running";
  runUpdate(run.phases());
  EXPECT_EQ(run.log, (std::vector<std::string>{"check " + kExe, "running"}));
}

TEST(UpdateRun, NoLocalAppDataEndsTheRunBeforeAnyProbe) {
  ScriptedRun run;
  run.localAppData = std::string();
  const Status result = runUpdate(run.phases());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->text(), "LOCALAPPDATA 확인 실패");
  EXPECT_TRUE(run.log.empty());
}

TEST(Cleanup, RunsEachActionOnceInReverseOrder) {
  std::vector<int> order;
  {
    Cleanup cleanup;
    cleanup.add([&] { order.push_back(1); });
    cleanup.add([&] { order.push_back(2); });
    cleanup.runAll();
    cleanup.add([&] { order.push_back(3); });
  }
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
}

}  // namespace
