#pragma once
// The swap: the staged application takes the place of the installed one,
// which stays beside it as the backup, or is put back when the swap fails.

#include <functional>
#include <string>

#include "platform/error.h"

using RenameOperation = std::function<Status(const std::string& from, const std::string& to)>;

Status swapAppDir(const RenameOperation& rename, const std::string& appDir,
                  const std::string& stageDir, const std::string& backupDir);
