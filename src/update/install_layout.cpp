/*
 * Builds every installation path from LOCALAPPDATA, made absolute once, and names the run's
 * staging, backup and log paths from one stamp.
 */
#include "update/install_layout.h"

#include "update/path.h"
#include "update/update_error.h"

Result<InstallLayout> loadInstallLayout(const std::optional<std::string>& localAppData,
                                        const FullPathOperation& fullPath) {
  // An unset value and an empty one both fail before fullPath is called.
  if (!localAppData || localAppData->empty()) return errorf("LOCALAPPDATA 확인 실패");
  const Result<std::string> base = fullPath(*localAppData);
  if (!base) return base.error();
  InstallLayout layout;
  layout.dataRoot = joinPath({*base, "Wrenbarrow"});
  layout.installDir = joinPath({layout.dataRoot, "IntegratedApp"});
  layout.appDir = joinPath({layout.installDir, "resources", "app"});
  layout.electronExe = joinPath({layout.installDir, "electron.exe"});
  return layout;
}

StageNames stageNames(const InstallLayout& layout, const std::string& stamp) {
  // Plain concatenation makes stage and backup siblings of appDir in the same parent, for example
  // "...\\resources\\app.stage-<stamp>", with the stamp used unchanged.
  return {stamp, layout.appDir + ".stage-" + stamp, layout.appDir + ".backup-" + stamp};
}

LogNames logNames(const InstallLayout& layout, const std::string& stamp) {
  const std::string logDir = joinPath({layout.dataRoot, "UpdateLogs"});
  return {logDir, joinPath({logDir, "startup-" + stamp + ".txt"}),
          joinPath({logDir, "electron-" + stamp + ".log"})};
}
