/*
 * Checks the start-up watch end to end against scripts. It checks how classifyMarker judges the
 * marker file's bytes. It checks the exact dialog and error texts watchStartup gives for success,
 * a start error, the deadline, a clean exit and a crash. It checks which of several ready events
 * is taken. Last, startWatchTimers is driven through scripted platform calls that fail one step at
 * a time. ScriptedWatch supplies every WatchOps hook from queues and records the visible steps in
 * its log, which each test compares with the expected sequence.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "launch/startup_marker.h"
#include "launch/watch_startup.h"
#include "platform/watch_timers.h"

namespace {

// The marker file and electron log names appear verbatim in the expected failure texts below, so
// changing them changes every expected string.
const LogNames kLogs{"C:\\W\\UpdateLogs", "C:\\W\\UpdateLogs\\startup-S.txt",
                     "C:\\W\\UpdateLogs\\electron-S.log"};

// As the table shows, only content starting with "READY\n0.27.0" is Ready, even with more digits
// or lines after it. Content starting with "ERROR\n" is Failed. A BOM, CRLF, lower case, a cut
// version or a bare "ERROR" stay Undecided.
TEST(StartupMarker, IsJudgedOnItsBytes) {
  struct Case {
    std::string content;
    MarkerState state;
  };
  const Case cases[] = {
      {"READY\n0.27.0", MarkerState::Ready},
      {"READY\n0.27.01", MarkerState::Ready},
      {"READY\n0.27.0\nmore", MarkerState::Ready},
      {"READY\n0.26.0", MarkerState::Undecided},
      {"READY\r\n0.27.0", MarkerState::Undecided},
      {"\xEF\xBB\xBFREADY\n0.27.0", MarkerState::Undecided},
      {"ready\n0.27.0", MarkerState::Undecided},
      {"READY\n0.27.", MarkerState::Undecided},
      {"", MarkerState::Undecided},
      {"ERROR\n", MarkerState::Failed},
      {"ERROR\nTypeError: x\n    at y", MarkerState::Failed},
      {"ERROR", MarkerState::Undecided},
      {"ERROR\r\nx", MarkerState::Undecided},
      {"error\nx", MarkerState::Undecided},
  };
  // Streaming the content names the failing row, since the cases are not otherwise labelled.
  for (const Case& c : cases) EXPECT_EQ(classifyMarker(c.content), c.state) << c.content;
}

// Events, marker reads and the random choice come from a script.
struct ScriptedWatch {
  // Each front element is the whole set of events one waitReady call reports; it is popped without
  // a check, so a script must hold one set per wait the watch makes.
  std::deque<std::vector<StartupEvent>> waits;
  // One queued result per readFile call, in call order; an Error here stands for an unreadable
  // marker file and, as the first test shows, does not end the watch.
  std::deque<Result<std::string>> reads;
  // Indexes that pick returns in turn; once empty, pick answers 0.
  std::deque<size_t> picks;
  // Returned by every exitResult call; a default Status is a clean exit, which the failure text
  // renders as "<nil>".
  Status exit;
  // Only timer start, tick stop, file reads and dialogs are logged, so an expected log pins down
  // both the order and the count of those steps.
  std::vector<std::string> log;

  // The hooks capture this, so the returned WatchOps works on the object ops() was called on, and
  // that object must outlive it.
  WatchOps ops() {
    WatchOps ops;
    ops.startTimers = [this] {
      log.push_back("start timers");
      return Status();
    };
    // Logged so a test can tell whether stopping the tick was deferred to clean-up.
    ops.stopTick = [this] { log.push_back("stop tick"); };
    ops.waitReady = [this] {
      std::vector<StartupEvent> ready = waits.front();
      waits.pop_front();
      return ready;
    };
    ops.exitResult = [this] { return exit; };
    ops.readFile = [this](const std::string& path) {
      log.push_back("read " + path);
      Result<std::string> content = reads.front();
      reads.pop_front();
      return content;
    };
    // EXPECT_LT flags a script whose index falls outside the ready set, e.g. index 2 is allowed
    // for three ready events but 3 is not.
    ops.pick = [this](size_t count) {
      const size_t index = picks.empty() ? 0 : picks.front();
      if (!picks.empty()) picks.pop_front();
      EXPECT_LT(index, count);
      return index;
    };
    ops.box = [this](std::string_view text, unsigned style) {
      log.push_back("box " + std::to_string(style) + " " + std::string(text));
      return 0;  // a failed success dialog changes nothing
    };
    return ops;
  }
};

using E = StartupEvent;

// Four ticks each trigger one read: an unreadable file, an empty one and a cut version leave the
// state Undecided, and only the fourth read is Ready. The log therefore has four reads before the
// success dialog, and stop tick appears only after cleanup.runAll.
TEST(WatchStartup, ShowsTheSuccessDialogOnReadyAndStopsTheTickOnlyAtCleanUp) {
  ScriptedWatch watch;
  watch.waits = {{E::Tick}, {E::Tick}, {E::Tick}, {E::Tick}};
  watch.reads = {Error("open x: File not found."), std::string(""), std::string("READY\n0.2"),
                 std::string("READY\n0.27.0")};
  Cleanup cleanup;
  // A Status converts to true only when it holds an error, so false here means the watch
  // succeeded.
  EXPECT_FALSE(watchStartup(kLogs, cleanup, watch.ops()));
  const std::string read = "read " + kLogs.markerFile;
  EXPECT_EQ(watch.log,
            (std::vector<std::string>{
                "start timers", read, read, read, read,
                "box 64 Wrenbarrow v0.27.0 앱 화면 실행 확인 완료!\n기존 서버와 월드 데이터는 유지됩니다."}));
  // Stopping the tick is registered in cleanup rather than done by watchStartup, so it is the last
  // log entry only after runAll.
  cleanup.runAll();
  EXPECT_EQ(watch.log.back(), "stop tick");
}

TEST(WatchStartup, EndsWithTheExactTextOfEachFailure) {
  // The explicit length keeps the embedded NUL, and the 2000 extra bytes check that the error
  // report is passed on whole rather than cut at the NUL or shortened.
  const std::string report = std::string("ERROR\nError: boom\n\0 at main.js:1", 33) + std::string(2000, 'x');
  struct Case {
    const char* name;
    std::vector<StartupEvent> ready;
    Result<std::string> read;
    Status exit;
    std::string text;
  };
  const Case cases[] = {
      {"error report, whole and unshortened", {E::Tick}, report, Status(),
       "업데이트 파일 적용 완료, 앱 시작 오류:\n" + report + "\n실행 로그: " + kLogs.electronLog},
      {"deadline", {E::Deadline}, std::string(), Status(),
       "업데이트 파일 적용 완료, 앱 화면 응답을 확인하지 못했습니다.\n실행 로그: " + kLogs.electronLog +
           "\n시작 상태: " + kLogs.markerFile + "\n앱이 열려 있다면 종료하지 않아도 됩니다."},
      {"clean exit", {E::Exit}, std::string(), Status(),
       "업데이트 파일 적용 완료, 앱이 시작 중 종료되었습니다: <nil>\n실행 로그: " + kLogs.electronLog +
           "\n시작 상태: " + kLogs.markerFile},
      {"crash", {E::Exit}, std::string(), Error("exit status 0xc0000005"),
       "업데이트 파일 적용 완료, 앱이 시작 중 종료되었습니다: exit status 0xc0000005\n실행 로그: " +
           kLogs.electronLog + "\n시작 상태: " + kLogs.markerFile},
  };
  // A fresh ScriptedWatch and Cleanup per case keep one case's queues and log from leaking into
  // the next.
  for (const Case& c : cases) {
    ScriptedWatch watch;
    watch.waits = {c.ready};
    watch.reads = {c.read};
    watch.exit = c.exit;
    Cleanup cleanup;
    const Status result = watchStartup(kLogs, cleanup, watch.ops());
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(result->text(), c.text) << c.name;
    // Each failure carries its full text itself, with no wrapped cause.
    EXPECT_EQ(result->cause(), nullptr) << c.name;
  }
}

// With three events ready at once, the scripted pick decides: index 2 takes the tick, whose Ready
// read ends in success, and index 0 takes the exit, which ends in the exit failure.
TEST(WatchStartup, TakesTheRandomlyChosenEventAmongThoseReady) {
  // Ready report and exit at once: whichever is chosen decides.
  ScriptedWatch tickChosen;
  tickChosen.waits = {{E::Exit, E::Deadline, E::Tick}};
  tickChosen.reads = {std::string("READY\n0.27.0")};
  tickChosen.picks = {2};
  Cleanup cleanup1;
  EXPECT_FALSE(watchStartup(kLogs, cleanup1, tickChosen.ops()));

  // Copied after the first run, so its read and pick queues are already spent; only the fields
  // reset below matter.
  ScriptedWatch exitChosen = tickChosen;
  exitChosen.waits = {{E::Exit, E::Deadline, E::Tick}};
  exitChosen.picks = {0};
  exitChosen.exit = Error("exit status 1");
  Cleanup cleanup2;
  const Status result = watchStartup(kLogs, cleanup2, exitChosen.ops());
  ASSERT_TRUE(result);
  EXPECT_NE(result->text().find(": exit status 1\n"), std::string::npos);
}

// The loop runs once with no failure (failing = -1), then once with each of the four platform
// steps failing in turn. It checks that the watch stops at once with the platform's text and never
// waits.
TEST(WatchStartup, ATimerThatCannotBeSetUpEndsTheWatchAtOnceWithThePlatformsError) {
  const std::vector<std::string> allSteps = {"create manual-reset", "create auto-reset",
                                             "set #1 due 40000 every 0", "set #2 due 250 every 250"};
  // No step fails (-1), then each in turn.
  for (int failing = -1; failing < static_cast<int>(allSteps.size()); ++failing) {
    std::vector<std::string> steps;
    TimerCalls calls;
    // The fake handle is the step count after the push, so the first create returns 1 and the
    // second 2. That is why the expected steps read set #1 and set #2.
    calls.create = [&](bool manualReset) -> Result<void*> {
      steps.push_back(manualReset ? "create manual-reset" : "create auto-reset");
      // steps.size() - 1 is the index of the step just recorded, so failing = 1 makes the second
      // create fail.
      if (static_cast<int>(steps.size()) - 1 == failing) {
        return Error("CreateWaitableTimer: Not enough quota is available to process this command.");
      }
      return reinterpret_cast<void*>(static_cast<uintptr_t>(steps.size()));
    };
    calls.set = [&](void* timer, std::chrono::milliseconds due, std::chrono::milliseconds period) {
      steps.push_back("set #" + std::to_string(reinterpret_cast<uintptr_t>(timer)) + " due " +
                      std::to_string(due.count()) + " every " + std::to_string(period.count()));
      return static_cast<int>(steps.size()) - 1 == failing ? Status(Error("SetWaitableTimer: Invalid handle."))
                                                           : Status();
    };
    WatchTimers timers;
    ScriptedWatch watch;
    watch.waits = {{E::Deadline}};
    WatchOps ops = watch.ops();
    // The real timer start-up replaces the scripted one, so its errors flow into watchStartup as
    // they would on the platform.
    ops.startTimers = [&] { return startWatchTimers(calls, timers, startupTimeout, pollInterval); };
    // Logging here makes a call to exitResult after a failed set-up show up in the log.
    ops.exitResult = [&] {
      watch.log.push_back("exit result");
      return Status();
    };
    Cleanup cleanup;
    const Status result = watchStartup(kLogs, cleanup, ops);
    // Clean-up runs before the checks so the stop tick entry, if registered, is in the log.
    cleanup.runAll();
    ASSERT_TRUE(result) << failing;
    if (failing < 0) {
      EXPECT_EQ(steps, allSteps);
      EXPECT_EQ(watch.log, std::vector<std::string>{"stop tick"});  // the deadline came, then clean-up
      continue;
    }
    // Nothing after the failing step, no wait, no exit result, no tick to stop.
    EXPECT_EQ(steps, std::vector<std::string>(allSteps.begin(), allSteps.begin() + failing + 1));
    // Steps 0 and 1 are creates and steps 2 and 3 are sets, so the index alone selects which
    // platform message is expected.
    const std::string platformText = failing < 2
                                         ? "CreateWaitableTimer: Not enough quota is available to process this command."
                                         : "SetWaitableTimer: Invalid handle.";
    EXPECT_EQ(result->text(), "업데이트 파일 적용 완료, 앱 시작 확인을 준비하지 못했습니다: " + platformText +
                                  "\n실행 로그: " + kLogs.electronLog + "\n시작 상태: " + kLogs.markerFile);
    EXPECT_EQ(result->cause(), nullptr);
    // An empty log shows that no tick stop was registered and no exit result was asked for.
    EXPECT_TRUE(watch.log.empty()) << watch.log.front();
    EXPECT_EQ(watch.waits.size(), 1u) << "waited after a failed set-up";
    // What was made by then is kept for its owner to close.
    EXPECT_EQ(timers.deadline != nullptr, failing >= 1);
    EXPECT_EQ(timers.tick != nullptr, failing >= 2);
  }
}

}  // namespace
