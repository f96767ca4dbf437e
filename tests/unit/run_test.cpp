/*
 * Checks runUpdate, which takes an update through the phases of an UpdatePhases set. It reads the
 * local app data folder, checks the installation and that the app is not running, and takes a
 * stamp. It then clones the app to a stage, applies the payload, swaps stage and app while keeping
 * a backup, makes a shortcut and launches. Undo actions queued on a Cleanup run in reverse when
 * the run ends, after success or failure. ScriptedRun logs every phase and fails any one by name,
 * while MemoryDisk with the real swapAppDir shows what a failed swap leaves on disk.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "launch/launch_updated_app.h"
#include "shortcut/create_desktop_shortcut.h"
#include "update/run.h"
#include "update/swap_app_dir.h"

namespace {

// A run whose every phase records itself and can be made to fail.
struct ScriptedRun {
  std::vector<std::string> log;
  // Name of the step to fail, compared against the full logged step text.
  std::string failAt;
  std::optional<std::string> localAppData = std::string("C:\\Local");
  // Returned by the shortcut phase; true is handed to the launch phase as shortcutFailed.
  bool shortcutFails = false;

  // The step is logged before the check, so a failing step still shows in the log.
  Status step(const std::string& name) {
    log.push_back(name);
    if (name == failAt) return Error(name + " failed");
    return Status();
  }

  UpdatePhases phases() {
    UpdatePhases p;
    p.readLocalAppData = [this] { return localAppData; };
    // Returns the path unchanged, so the layout is built from exactly the folder given.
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
    // This phase and the launch phase each queue a cleanup, so the log shows the order those undo
    // actions run in.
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

// The shortcut failure reaches launch but does not fail the run. Stage and backup names are the
// app directory plus the stamp, and stage removal, queued first, runs last.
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
  // Each row lists only the log from the failing phase on. Failures before the stamp leave nothing
  // to clean, a failure from clone through swap only removes the stage, and a watch failure still
  // runs every queued cleanup.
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
    // The failing step's error is returned with its text unchanged, not wrapped.
    EXPECT_EQ(result->text(), c.failAt + " failed");
    ASSERT_GE(run.log.size(), c.tail.size());
    EXPECT_EQ(std::vector<std::string>(run.log.end() - c.tail.size(), run.log.end()), c.tail)
        << c.failAt;
  }
}

// A refusal before the stamp means no stage name exists yet, so no removal is queued.
TEST(UpdateRun, ARefusedRunTakesNoStampAndRegistersNothing) {
  ScriptedRun run;
  run.failAt = "running";
  runUpdate(run.phases());
  EXPECT_EQ(run.log, (std::vector<std::string>{"check " + kExe, "running"}));
}

TEST(UpdateRun, NoLocalAppDataEndsTheRunBeforeAnyProbe) {
  ScriptedRun run;
  // This value ends the run with its own message before any phase is logged.
  run.localAppData = std::string();
  const Status result = runUpdate(run.phases());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->text(), "LOCALAPPDATA 확인 실패");
  EXPECT_TRUE(run.log.empty());
}

// Uses the real createDesktopShortcut and launchUpdatedApp with stub ops. The dialog answering 0
// makes the launch Declined and nothing starts, yet the queued script removal and the stage
// removal still run, in that order.
TEST(UpdateRun, AnUpdateAppliedDialogThatCannotBeShownStillRemovesTheScriptAndTheStage) {
  ScriptedRun run;
  UpdatePhases phases = run.phases();
  phases.createDesktopShortcut = [&](const InstallLayout& layout, Cleanup& cleanup) {
    // Writing the script always succeeds with a fixed path, and its removal callback logs, so the
    // cleanup it queues can be seen.
    const ShortcutOps ops{
        [](std::string_view) -> Result<WrittenScript> { return WrittenScript{"C:\\T\\wb-shortcut-1.js", {}}; },
        [&](const std::string& path) { run.log.push_back("cleanup remove " + path); },
        [](const std::string&, const std::vector<std::string>&) { return Status(); }};
    return createDesktopShortcut(layout, cleanup, ops);
  };
  phases.launchAndWatch = [&](const InstallLayout& layout, const StageNames& stage, bool shortcutFailed,
                              Cleanup&) -> Status {
    LaunchOps ops;
    ops.makeDirectories = [](const std::string&) { return Status(); };
    ops.environment = [] { return std::vector<std::string>(); };
    ops.start = [&](const StartRequest&) {
      run.log.push_back("start");
      return Status();
    };
    ops.box = [&](std::string_view, unsigned) {
      run.log.push_back("update-applied dialog fails");
      return 0;
    };
    const Result<LaunchOutcome> outcome =
        launchUpdatedApp(layout, stage, logNames(layout, stage.stamp), shortcutFailed, ops);
    // A launch error becomes this phase's error; a Declined outcome counts as success.
    if (!outcome) return outcome.error();
    EXPECT_EQ(*outcome, LaunchOutcome::Declined);
    return Status();
  };
  EXPECT_FALSE(runUpdate(phases));
  const std::vector<std::string> tail = {"update-applied dialog fails", "cleanup remove C:\\T\\wb-shortcut-1.js",
                                         "cleanup remove " + kApp + ".stage-20270307-140509.123456"};
  ASSERT_GE(run.log.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(run.log.end() - tail.size(), run.log.end()), tail);
}

// Files by full path: enough of a disk for the copy, the renames and the removal.
struct MemoryDisk {
  std::map<std::string, std::string> files;

  // True only for paths strictly under dir; the added backslash keeps a sibling such as the stage
  // directory from matching the app directory.
  static bool inside(const std::string& path, const std::string& dir) { return path.rfind(dir + "\\", 0) == 0; }
  // Keys are made relative to dir but keep their leading backslash, so write(dir, tree(dir))
  // rebuilds the same paths.
  std::map<std::string, std::string> tree(const std::string& dir) const {
    std::map<std::string, std::string> found;
    for (const auto& [path, content] : files) {
      if (inside(path, dir)) found[path.substr(dir.size())] = content;
    }
    return found;
  }
  void write(const std::string& dir, const std::map<std::string, std::string>& relative) {
    for (const auto& [name, content] : relative) files[dir + name] = content;
  }
  void remove(const std::string& dir) {
    for (const auto& [name, content] : tree(dir)) files.erase(dir + name);
  }
  Status rename(const std::string& from, const std::string& to) {
    // Refuses, as a real rename would, when the target already holds files or the source holds
    // none.
    if (!tree(to).empty() || tree(from).empty()) return Error("rename " + from + " " + to + ": Access denied.");
    const auto moved = tree(from);
    remove(from);
    write(to, moved);
    return Status();
  }
};

TEST(UpdateRun, ASwapWhoseSecondRenameFailsLeavesNoStageAndTheOldAppWhereTheMessageSays) {
  const std::string stage = kApp + ".stage-20270307-140509.123456";
  const std::string backup = kApp + ".backup-20270307-140509.123456";
  const std::map<std::string, std::string> installed = {{"\\main.js", "old main"},
                                                        {"\\lib\\x.js", "old x"}};
  // The second rename, stage into app, always fails, and with restoreFails the third, backup back
  // into app, fails too. Either way the stage is gone after the run. The error names the move
  // failure and the restore result, which is <nil> when the restore worked.
  for (const bool restoreFails : {false, true}) {
    MemoryDisk disk;
    disk.write(kApp, installed);
    int renames = 0;
    ScriptedRun run;
    UpdatePhases phases = run.phases();
    phases.removeTree = [&](const std::string& dir) { disk.remove(dir); };
    phases.clone = [&](const std::string& from, const std::string& to) {
      disk.write(to, disk.tree(from));
      return Status();
    };
    phases.applyPayload = [&](const std::string& dir) {
      disk.write(dir, {{"\\main.js", "new main"}});
      return Status();
    };
    phases.swapAppDir = [&](const std::string& app, const std::string& staged, const std::string& kept) {
      return swapAppDir(
          [&](const std::string& from, const std::string& to) -> Status {
            ++renames;
            if (renames == 2 || (renames == 3 && restoreFails)) {
              return Error("rename " + from + " " + to + ": Sharing violation.");
            }
            return disk.rename(from, to);
          },
          app, staged, kept);
    };
    const Status result = runUpdate(phases);
    ASSERT_TRUE(result);
    EXPECT_TRUE(disk.tree(stage).empty()) << "the staged copy survived the run";
    if (restoreFails) {
      EXPECT_EQ(result->text(), "업데이트 이동 실패: rename " + stage + " " + kApp + ": Sharing violation. / 복원 결과: rename " +
                                    backup + " " + kApp + ": Sharing violation.");
      EXPECT_EQ(disk.tree(backup), installed);  // complete, where the message points
      EXPECT_TRUE(disk.tree(kApp).empty());
    } else {
      EXPECT_EQ(result->text(),
                "업데이트 이동 실패: rename " + stage + " " + kApp + ": Sharing violation. / 복원 결과: <nil>");
      EXPECT_EQ(disk.tree(kApp), installed);  // restored as it was
      EXPECT_TRUE(disk.tree(backup).empty());
    }
  }
}

// Actions run newest first, and runAll empties the list, so leaving the scope runs only the action
// added afterwards.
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
