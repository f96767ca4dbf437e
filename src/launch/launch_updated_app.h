#pragma once
// Telling the user the update is in place and, on OK, starting the updated
// app so that it reports its start-up into the marker file.

#include <functional>
#include <string>
#include <vector>

#include "main/box.h"
#include "platform/error.h"
#include "platform/process.h"
#include "update/install_layout.h"

struct LaunchOps {
  std::function<Status(const std::string& dir)> makeDirectories;
  std::function<std::vector<std::string>()> environment;
  // Starts the app without waiting; the caller keeps the started process.
  std::function<Status(const StartRequest& request)> start;
  Box box;
};

enum class LaunchOutcome { Declined, Started };

std::string updateAppliedText(const std::string& backupDir, bool shortcutFailed);

// Declined when the dialog did not answer OK: nothing was started.
Result<LaunchOutcome> launchUpdatedApp(const InstallLayout& layout, const StageNames& stage,
                                       const LogNames& logs, bool shortcutFailed,
                                       const LaunchOps& ops);
