#pragma once
// Waiting for the launched app's start-up report: a read of the marker file
// at every tick, until ready, a start-up error, the app's end or the deadline.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "main/box.h"
#include "platform/error.h"
#include "platform/startup_events.h"
#include "update/cleanup.h"
#include "update/install_layout.h"

inline constexpr std::chrono::milliseconds startupTimeout{40000};
inline constexpr std::chrono::milliseconds pollInterval{250};

struct WatchOps {
  // Starts the deadline (startupTimeout) and the periodic tick (pollInterval);
  // an error means they could not be set up.
  std::function<Status()> startTimers;
  std::function<void()> stopTick;
  // Blocks until at least one event is ready; gives every ready one.
  std::function<std::vector<StartupEvent>()> waitReady;
  // The app's exit result, once StartupEvent::Exit was ready.
  std::function<Status()> exitResult;
  std::function<Result<std::string>(const std::string& path)> readFile;
  // A uniformly random index below `count`, so no event has priority.
  std::function<size_t(size_t count)> pick;
  Box box;
};

// A watch whose timers cannot be set up ends at once with the platform's
// error unchanged: it must neither wait without a deadline nor report the
// app as ended, since the app keeps running.
Status watchStartup(const LogNames& logs, Cleanup& cleanup, const WatchOps& ops);
