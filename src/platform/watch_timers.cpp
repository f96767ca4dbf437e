/*
 * Creates and arms the two start-up watch timers in order: the deadline first, stored at once,
 * then the tick, so a failed tick creation leaves the deadline set and the tick null.
 */
#include "platform/watch_timers.h"

Status startWatchTimers(const TimerCalls& calls, WatchTimers& timers,
                        std::chrono::milliseconds deadline, std::chrono::milliseconds interval) {
  const Result<void*> deadlineTimer = calls.create(true);
  if (!deadlineTimer) return deadlineTimer.error();
  timers.deadline = *deadlineTimer;
  const Result<void*> tickTimer = calls.create(false);
  if (!tickTimer) return tickTimer.error();
  timers.tick = *tickTimer;
  if (Status err = calls.set(timers.deadline, deadline, std::chrono::milliseconds(0))) return err;
  return calls.set(timers.tick, interval, interval);
}
