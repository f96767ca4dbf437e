#pragma once
// Setting up the start-up watch's two timers, each step checked: a watch
// whose deadline or tick is missing would wait for the app's end alone.

#include <chrono>
#include <functional>

#include "platform/error.h"

struct TimerCalls {
  // A new timer; a manual-reset one stays signalled until it is set again.
  std::function<Result<void*>(bool manualReset)> create;
  // First due after `due`, then every `period` (zero: once).
  std::function<Status(void* timer, std::chrono::milliseconds due,
                       std::chrono::milliseconds period)>
      set;
};

struct WatchTimers {
  void* deadline = nullptr;
  void* tick = nullptr;
};

// Creates the deadline (once, staying ready when passed) and the tick
// (periodic; a tick due while one is pending is dropped), then sets both.
// The first failing step ends the set-up with its error; `timers` holds
// whatever was created by then, for its owner to close.
Status startWatchTimers(const TimerCalls& calls, WatchTimers& timers,
                        std::chrono::milliseconds deadline, std::chrono::milliseconds interval);
