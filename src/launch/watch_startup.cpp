/*
 * Starts the timers, registers the tick's stop with the cleanup, then loops over ready events. A
 * tick reads and classifies the marker, while the deadline and the app's exit end the watch with
 * an error that names the log files. Only a ready marker shows the success dialog.
 */
#include "launch/watch_startup.h"

#include "launch/startup_marker.h"
#include "update/update_error.h"

Status watchStartup(const LogNames& logs, Cleanup& cleanup, const WatchOps& ops) {
  if (Status err = ops.startTimers()) {
    // Not the app's exit: the watch itself could not be set up, and the app keeps running.
    return errorf("업데이트 파일 적용 완료, 앱 시작 확인을 준비하지 못했습니다: %v\n실행 로그: %s\n시작 상태: %s",
                  {err, logs.electronLog, logs.markerFile});
  }
  // Registered only after the timers started, so it only ever stops a tick that was set up.
  cleanup.add(ops.stopTick);
  for (;;) {
    const std::vector<StartupEvent> ready = ops.waitReady();
    // An empty list just waits again, which also keeps pick from being called with zero.
    if (ready.empty()) continue;
    // A random choice instead of list order keeps a steady tick from always winning over the app's
    // exit or the deadline.
    switch (ready[ops.pick(ready.size())]) {
      case StartupEvent::Tick: {
        const Result<std::string> content = ops.readFile(logs.markerFile);
        if (!content) break;  // not written yet, or locked: try at the next tick
        switch (classifyMarker(*content)) {
          case MarkerState::Ready:
            ops.box("Wrenbarrow v0.27.0 앱 화면 실행 확인 완료!\n기존 서버와 월드 데이터는 유지됩니다.",
                    MB_OK | MB_ICONINFORMATION);
            return Status();
          case MarkerState::Failed:
            return errorf("업데이트 파일 적용 완료, 앱 시작 오류:\n%s\n실행 로그: %s",
                          {*content, logs.electronLog});
          // Half-written or other-version content waits for the next tick.
          case MarkerState::Undecided:
            break;
        }
        break;
      }
      case StartupEvent::Deadline:
        return errorf(
            "업데이트 파일 적용 완료, 앱 화면 응답을 확인하지 못했습니다.\n실행 로그: %s\n시작 상태: "
            "%s\n앱이 열려 있다면 종료하지 않아도 됩니다.",
            {logs.electronLog, logs.markerFile});
      case StartupEvent::Exit:
        return errorf("업데이트 파일 적용 완료, 앱이 시작 중 종료되었습니다: %v\n실행 로그: %s\n시작 상태: %s",
                      {ops.exitResult(), logs.electronLog, logs.markerFile});
    }
  }
}
