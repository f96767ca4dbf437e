#include "main/update_phases.h"

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/fs.h"
#include "update/run.h"
#include "update/stamp.h"

Status update() {
  UpdatePhases phases;
  phases.readLocalAppData = [] { return getEnv("LOCALAPPDATA"); };
  phases.checkInstallation = [](const InstallLayout&) { return Status(); };
  phases.checkAppNotRunning = [] { return Status(); };
  phases.takeStamp = [] { return formatStamp(localTimeNow()); };
  phases.removeTree = removeTree;
  phases.clone = [](const std::string&, const std::string&) { return Status(); };
  phases.applyPayload = [](const std::string&) { return Status(); };
  phases.swapAppDir = [](const std::string&, const std::string&, const std::string&) {
    return Status();
  };
  phases.createDesktopShortcut = [](const InstallLayout&, Cleanup&) { return false; };
  phases.launchAndWatch = [](const InstallLayout&, const StageNames&, bool, Cleanup&) {
    return Status();
  };
  return runUpdate(phases);
}
