#include "platform/startup_events.h"

#include <windows.h>

#include "platform/win/system_error.h"

namespace {

Error timerError(const char* operation) {
  return Error(std::string(operation) + ": " + systemMessage(GetLastError()));
}

const TimerCalls kTimerCalls{
    [](bool manualReset) -> Result<void*> {
      const HANDLE timer = CreateWaitableTimerW(nullptr, manualReset, nullptr);
      if (timer == nullptr) return timerError("CreateWaitableTimer");
      return timer;
    },
    [](void* timer, std::chrono::milliseconds due, std::chrono::milliseconds period) -> Status {
      LARGE_INTEGER relative;
      relative.QuadPart = -static_cast<LONGLONG>(due.count()) * 10000;
      if (!SetWaitableTimer(timer, &relative, static_cast<LONG>(period.count()), nullptr, nullptr,
                            FALSE)) {
        return timerError("SetWaitableTimer");
      }
      return Status();
    },
};

}  // namespace

StartupEvents::StartupEvents(ChildProcess app) : app_(std::move(app)) {}

StartupEvents::~StartupEvents() {
  if (timers_.tick != nullptr) CloseHandle(timers_.tick);
  if (timers_.deadline != nullptr) CloseHandle(timers_.deadline);
}

Status StartupEvents::start(std::chrono::milliseconds deadline, std::chrono::milliseconds interval) {
  return startWatchTimers(kTimerCalls, timers_, deadline, interval);
}

void StartupEvents::stopTick() {
  if (timers_.tick != nullptr) CancelWaitableTimer(timers_.tick);
}

std::vector<StartupEvent> StartupEvents::waitReady() {
  const HANDLE handles[] = {app_.waitHandle(), timers_.deadline, timers_.tick};
  const StartupEvent events[] = {StartupEvent::Exit, StartupEvent::Deadline, StartupEvent::Tick};
  const DWORD first = WaitForMultipleObjects(3, handles, FALSE, INFINITE);
  if (first >= WAIT_OBJECT_0 + 3) {
    // Nothing can be waited for any more: end the watch with the reason
    // rather than wait for the app's end.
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
