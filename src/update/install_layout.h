#pragma once
// Where the installation and the run's working directories lie.

#include <functional>
#include <optional>
#include <string>

#include "platform/error.h"

struct InstallLayout {
  std::string dataRoot;     // %LOCALAPPDATA%\Wrenbarrow
  std::string installDir;   // dataRoot\IntegratedApp
  std::string appDir;       // installDir\resources\app
  std::string electronExe;  // installDir\electron.exe
};

// The full path of a path, by the system's rules.
using FullPathOperation = std::function<Result<std::string>(const std::string& path)>;

// Given the value of LOCALAPPDATA as read once (absent when unset). An empty
// value counts as unset. The value is made a full path once, before any name
// is formed: the app runs in another working folder and the shortcut has
// none of ours, so a relative name would point elsewhere for them.
Result<InstallLayout> loadInstallLayout(const std::optional<std::string>& localAppData,
                                        const FullPathOperation& fullPath);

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
