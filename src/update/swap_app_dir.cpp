#include "update/swap_app_dir.h"

#include "update/update_error.h"

Status swapAppDir(const RenameOperation& rename, const std::string& appDir,
                  const std::string& stageDir, const std::string& backupDir) {
  if (Status err = rename(appDir, backupDir)) return err;
  const Status moved = rename(stageDir, appDir);
  if (!moved) return {};
  // One attempt, whatever went wrong; its outcome shows only in the message.
  const Status restored = rename(backupDir, appDir);
  return errorf("업데이트 이동 실패: %v / 복원 결과: %v", {moved, restored});
}
