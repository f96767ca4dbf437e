/*
 * Shows the update-applied dialog and, on OK, starts the Electron executable on the app folder
 * from the install folder. Variables added to the environment point the app at the marker file and
 * the Electron log. The log folder is made before anything is shown.
 */
#include "launch/launch_updated_app.h"

#include "update/update_error.h"

// The text is built in parts: the backup folder, then the shortcut line only when creating the new
// shortcut failed, then what OK will do.
std::string updateAppliedText(const std::string& backupDir, bool shortcutFailed) {
  std::string text = "업데이트 파일 적용 완료! 서버 및 월드 데이터는 변경하지 않았습니다.\n기존 앱 백업: ";
  text += backupDir;
  if (shortcutFailed) text += "\n새 바로가기 생성 실패: 기존 바로가기로 실행할 수 있습니다.";
  text += "\n\n확인을 누르면 최신 앱을 실행하고 시작 상태를 확인합니다.";
  return text;
}

Result<LaunchOutcome> launchUpdatedApp(const InstallLayout& layout, const StageNames& stage,
                                       const LogNames& logs, bool shortcutFailed,
                                       const LaunchOps& ops) {
  // A failure here returns before any dialog, so nothing has been shown or started.
  if (Status err = ops.makeDirectories(logs.logDir)) return *err;
  if (ops.box(updateAppliedText(stage.backupDir, shortcutFailed), MB_OK | MB_ICONINFORMATION) !=
      IDOK) {
    return LaunchOutcome::Declined;
  }

  StartRequest request;
  request.program = layout.electronExe;
  request.args = {layout.appDir};
  request.workingDirectory = layout.installDir;
  request.window = ChildWindow::OwnChoice;
  request.environment = ops.environment();
  // Later entries win whatever their case, so these replace inherited ones.
  request.environment.push_back("WRENBARROW_STARTUP_MARKER=" + logs.markerFile);
  request.environment.push_back("ELECTRON_ENABLE_LOGGING=1");
  request.environment.push_back("ELECTRON_LOG_FILE=" + logs.electronLog);
  // The start error is wrapped into a message saying the files are already in place.
  if (Status err = ops.start(request)) {
    return errorf("업데이트 파일 적용 완료, 앱 시작 실패: %w", {*err});
  }
  return LaunchOutcome::Started;
}
