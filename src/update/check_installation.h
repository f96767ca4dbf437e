#pragma once
// The run's first checks: the installation is really there, and no
// electron.exe runs. Both only read; a refusal leaves the disk as it was.

#include <functional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "update/install_layout.h"

// A status query on the path that follows links.
using PathProbe = std::function<Status(const std::string& path)>;
// Runs a program to its end and gives its standard output.
using OutputRunner =
    std::function<Result<std::string>(const std::string& program, const std::vector<std::string>& args)>;

// Probes electronExe, appDir\package.json and appDir\preload.js in this
// order and stops at the first that fails. Any failure of the query counts,
// and any kind of entry passes.
Status checkInstallation(const InstallLayout& layout, const PathProbe& probe);

// Refuses while tasklist.exe lists any electron.exe process.
Status checkAppNotRunning(const OutputRunner& runAndCollect);
