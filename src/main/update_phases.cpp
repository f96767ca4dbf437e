/*
 * Builds the update's phase table from real operations and hands it to runUpdate. Each entry
 * adapts a platform or update function to the table's signature. It binds the extra pieces that
 * function needs: the stat function, the process runner, the renamer, the embedded payload archive
 * and the dialog for the launch.
 */
#include "main/update_phases.h"

#include "launch/launch_and_watch.h"
#include "main/box.h"
#include "main/clone_file_system.h"
#include "payload/payload_archive.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "shortcut/create_desktop_shortcut.h"
#include "update/apply_payload.h"
#include "update/check_installation.h"
#include "update/replace_file.h"
#include "update/run.h"
#include "update/stamp.h"
#include "update/swap_app_dir.h"

Status update() {
  UpdatePhases phases;
  phases.readLocalAppData = [] { return getEnv("LOCALAPPDATA"); };
  phases.fullPath = fullPath;
  phases.checkInstallation = [](const InstallLayout& layout) {
    return checkInstallation(layout, statFollow);
  };
  phases.checkAppNotRunning = [] { return checkAppNotRunning(runAndCollect); };
  // The stamp is the local time formatted by formatStamp, taken when the phase is called, not when
  // the table is built.
  phases.takeStamp = [] { return formatStamp(localTimeNow()); };
  phases.removeTree = removeTree;
  phases.clone = [](const std::string& appDir, const std::string& stageDir) {
    // A fresh CloneFileSystem is built for each call.
    return clone(systemCloneFileSystem(), appDir, stageDir);
  };
  phases.applyPayload = [](const std::string& stageDir) {
    // The archive is read in place from the linked read-only array, with replaceFile passed as the
    // replacement operation.
    return applyPayload(payloadArchive, payloadArchiveSize, stageDir, replaceFile);
  };
  phases.swapAppDir = [](const std::string& appDir, const std::string& stageDir,
                         const std::string& backupDir) {
    return swapAppDir(renamePath, appDir, stageDir, backupDir);
  };
  phases.createDesktopShortcut = [](const InstallLayout& layout, Cleanup& cleanup) {
    // Shortcut creation gets the temporary-script writer, tree removal and a run-to-end process
    // call, besides the layout and the cleanup.
    return createDesktopShortcut(layout, cleanup,
                                 {writeScriptToTemporaryFile, removeTree, runToEnd});
  };
  phases.launchAndWatch = [](const InstallLayout& layout, const StageNames& stage,
                             bool shortcutFailed, Cleanup& cleanup) {
    return launchAndWatch(layout, stage, shortcutFailed, cleanup, box);
  };
  return runUpdate(phases);
}
