#pragma once
// The update run: its phases in their fixed order, the first failure ending
// it, and the clean-up actions run on every way out before it returns.

#include <functional>
#include <optional>
#include <string>

#include "platform/error.h"
#include "update/cleanup.h"
#include "update/install_layout.h"

// The operations the run is made of, handed in so that each can be replaced.
struct UpdatePhases {
  std::function<std::optional<std::string>()> readLocalAppData;
  FullPathOperation fullPath;
  std::function<Status(const InstallLayout&)> checkInstallation;
  std::function<Status()> checkAppNotRunning;
  std::function<std::string()> takeStamp;
  std::function<void(const std::string& dir)> removeTree;
  std::function<Status(const std::string& from, const std::string& to)> clone;
  std::function<Status(const std::string& stageDir)> applyPayload;
  std::function<Status(const std::string& appDir, const std::string& stageDir,
                       const std::string& backupDir)>
      swapAppDir;
  // Never fails; gives the shortcut-failure flag.
  std::function<bool(const InstallLayout&, Cleanup&)> createDesktopShortcut;
  // Log preparation, the update-applied dialog, the launch and the start-up
  // watch; its result is the run's.
  std::function<Status(const InstallLayout&, const StageNames&, bool shortcutFailed, Cleanup&)>
      launchAndWatch;
};

Status runUpdate(const UpdatePhases& phases);
