#include "platform/startup_events.h"

#include <windows.h>

#include "platform/win/system_error.h"

StartupEvents::StartupEvents(ChildProcess app) : app_(std::move(app)) {}

StartupEvents::~StartupEvents() {
  if (tick_ != nullptr) CloseHandle(tick_);
  if (deadline_ != nullptr) CloseHandle(deadline_);
}

void StartupEvents::start(std::chrono::milliseconds deadline, std::chrono::milliseconds interval) {
  // Manual reset: once passed, the deadline stays signalled until taken.
  deadline_ = CreateWaitableTimerW(nullptr, TRUE, nullptr);
  // Auto reset: a signalled tick absorbs the ones that fall due meanwhile.
  tick_ = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  LARGE_INTEGER due;
  due.QuadPart = -static_cast<LONGLONG>(deadline.count()) * 10000;
  SetWaitableTimer(deadline_, &due, 0, nullptr, nullptr, FALSE);
  due.QuadPart = -static_cast<LONGLONG>(interval.count()) * 10000;
  SetWaitableTimer(tick_, &due, static_cast<LONG>(interval.count()), nullptr, nullptr, FALSE);
}

void StartupEvents::stopTick() {
  if (tick_ != nullptr) CancelWaitableTimer(tick_);
}

std::vector<StartupEvent> StartupEvents::waitReady() {
  const HANDLE handles[] = {app_.waitHandle(), deadline_, tick_};
  const StartupEvent events[] = {StartupEvent::Exit, StartupEvent::Deadline, StartupEvent::Tick};
  const DWORD first = WaitForMultipleObjects(3, handles, FALSE, INFINITE);
  if (first >= WAIT_OBJECT_0 + 3) {
    // Nothing can be waited for any more (a timer could not be made, say):
    // end the watch with the reason rather than wait for the app's end.
    waitFailure_ = Error("wait: " + systemMessage(GetLastError()));
    return {StartupEvent::Exit};
  }
  std::vector<StartupEvent> ready;
  for (DWORD i = 0; i < 3; ++i) {
    // The wait already took the first one (and reset it if it was the tick);
    // checking the others takes a pending tick too, which is fine: if another
    // event is chosen, the watch ends.
    if (i == first - WAIT_OBJECT_0 || WaitForSingleObject(handles[i], 0) == WAIT_OBJECT_0) {
      ready.push_back(events[i]);
    }
  }
  return ready;
}

Status StartupEvents::exitResult() { return waitFailure_ ? waitFailure_ : app_.wait(); }
