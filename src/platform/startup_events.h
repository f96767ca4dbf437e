#pragma once
// Waiting for the launched app: its end, a deadline and a periodic tick, in
// one wait that uses no processor time.

#include <chrono>
#include <vector>

#include "platform/error.h"
#include "platform/process.h"
#include "platform/watch_timers.h"

enum class StartupEvent { Exit, Deadline, Tick };

class StartupEvents {
 public:
  explicit StartupEvents(ChildProcess app);
  StartupEvents(const StartupEvents&) = delete;
  StartupEvents& operator=(const StartupEvents&) = delete;
  ~StartupEvents();

  // The deadline, once passed, stays ready; a tick that falls due while one
  // is still pending is dropped, so a slow reader never gets a burst. An
  // error means the events cannot be waited for.
  Status start(std::chrono::milliseconds deadline, std::chrono::milliseconds interval);
  void stopTick();
  // Blocks until at least one event is ready and gives all that are.
  std::vector<StartupEvent> waitReady();
  Status exitResult();

 private:
  ChildProcess app_;
  Status waitFailure_;  // set when the events could not be waited for
  WatchTimers timers_;
};
