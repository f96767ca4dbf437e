/*
 * Wires the launch and the start-up watch to the real system. launchUpdatedApp gets directory
 * creation, the environment, the process start and the dialog, and the process it starts is kept
 * in a local optional. A Declined answer ends the run with no error. Otherwise the process moves
 * into a shared StartupEvents that every watch callback captures, and watchStartup reads the
 * marker through readWholeFile and picks among ready events at random.
 */
#include "launch/launch_and_watch.h"

#include <memory>
#include <optional>
#include <random>

#include "launch/launch_updated_app.h"
#include "launch/watch_startup.h"
#include "platform/environment.h"
#include "platform/fs.h"
#include "platform/startup_events.h"

Status launchAndWatch(const InstallLayout& layout, const StageNames& stage, bool shortcutFailed,
                      Cleanup& cleanup, const Box& box) {
  const LogNames logs = logNames(layout, stage.stamp);
  std::optional<ChildProcess> app;
  LaunchOps launchOps;
  launchOps.makeDirectories = makeDirectories;
  launchOps.environment = environmentEntries;
  // The start callback stores the process in `app` before it reports success, so after a Started
  // outcome `app` always holds it for the move below.
  launchOps.start = [&app](const StartRequest& request) -> Status {
    Result<ChildProcess> started = startProcess(request);
    if (!started) return started.error();
    app.emplace(std::move(*started));
    return Status();
  };
  launchOps.box = box;
  const Result<LaunchOutcome> outcome =
      launchUpdatedApp(layout, stage, logs, shortcutFailed, launchOps);
  if (!outcome) return outcome.error();
  if (*outcome == LaunchOutcome::Declined) return Status();

  // The tick's clean-up action runs after this returns, so the events live
  // as long as the last function that holds them.
  const auto events = std::make_shared<StartupEvents>(std::move(*app));
  // Seeded once from std::random_device and shared, so that every copy of pick advances one
  // generator rather than a copy of its state.
  auto random = std::make_shared<std::minstd_rand>(std::random_device()());
  WatchOps watchOps;
  watchOps.startTimers = [events] { return events->start(startupTimeout, pollInterval); };
  watchOps.stopTick = [events] { events->stopTick(); };
  watchOps.waitReady = [events] { return events->waitReady(); };
  watchOps.exitResult = [events] { return events->exitResult(); };
  watchOps.readFile = readWholeFile;
  // watchStartup calls pick only for a non-empty list, so count is at least 1; with count 3 the
  // index is 0, 1 or 2.
  watchOps.pick = [random](size_t count) {
    return std::uniform_int_distribution<size_t>(0, count - 1)(*random);
  };
  watchOps.box = box;
  return watchStartup(logs, cleanup, watchOps);
}
