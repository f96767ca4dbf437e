#pragma once
// Where the installation and the run's working directories lie.

#include <optional>
#include <string>

#include "platform/error.h"

struct InstallLayout {
  std::string dataRoot;     // %LOCALAPPDATA%\Wrenbarrow
  std::string installDir;   // dataRoot\IntegratedApp
  std::string appDir;       // installDir\resources\app
  std::string electronExe;  // installDir\electron.exe
};

// Given the value of LOCALAPPDATA as read once (absent when unset). An empty
// value counts as unset. The value is used as it is, not resolved.
Result<InstallLayout> loadInstallLayout(const std::optional<std::string>& localAppData);

// Names formed from the run's one stamp.
struct StageNames {
  std::string stamp;
  std::string stageDir;
  std::string backupDir;
};
StageNames stageNames(const InstallLayout& layout, const std::string& stamp);

struct LogNames {
  std::string logDir;
  std::string markerFile;
  std::string electronLog;
};
LogNames logNames(const InstallLayout& layout, const std::string& stamp);
