#include "update/install_layout.h"

#include "update/path.h"
#include "update/update_error.h"

Result<InstallLayout> loadInstallLayout(const std::optional<std::string>& localAppData) {
  if (!localAppData || localAppData->empty()) return errorf("LOCALAPPDATA 확인 실패");
  InstallLayout layout;
  layout.dataRoot = joinPath({*localAppData, "Wrenbarrow"});
  layout.installDir = joinPath({layout.dataRoot, "IntegratedApp"});
  layout.appDir = joinPath({layout.installDir, "resources", "app"});
  layout.electronExe = joinPath({layout.installDir, "electron.exe"});
  return layout;
}

StageNames stageNames(const InstallLayout& layout, const std::string& stamp) {
  return {stamp, layout.appDir + ".stage-" + stamp, layout.appDir + ".backup-" + stamp};
}

LogNames logNames(const InstallLayout& layout, const std::string& stamp) {
  const std::string logDir = joinPath({layout.dataRoot, "UpdateLogs"});
  return {logDir, joinPath({logDir, "startup-" + stamp + ".txt"}),
          joinPath({logDir, "electron-" + stamp + ".log"})};
}
