/*
 * Runs the update in order: locate and check the installation, take the stamp, stage a copy, apply
 * the payload, swap directories, add a shortcut, then launch and watch. A failing step returns at
 * once, and Cleanup's destructor then runs the actions registered so far.
 */
#include "update/run.h"

Status runUpdate(const UpdatePhases& phases) {
  const Result<InstallLayout> layout = loadInstallLayout(phases.readLocalAppData(), phases.fullPath);
  if (!layout) return layout.error();
  if (Status err = phases.checkInstallation(*layout)) return err;
  if (Status err = phases.checkAppNotRunning()) return err;

  // The stamp is taken only now, so a refused run leaves nothing behind.
  const StageNames names = stageNames(*layout, phases.takeStamp());
  Cleanup cleanup;
  // This is registered first, so it runs last, after every action that later steps add.
  cleanup.add([&] { phases.removeTree(names.stageDir); });

  if (Status err = phases.clone(layout->appDir, names.stageDir)) return err;
  if (Status err = phases.applyPayload(names.stageDir)) return err;
  if (Status err = phases.swapAppDir(layout->appDir, names.stageDir, names.backupDir)) return err;
  const bool shortcutFailed = phases.createDesktopShortcut(*layout, cleanup);
  Status result = phases.launchAndWatch(*layout, names, shortcutFailed, cleanup);
  // The actions run before the launch's result is returned.
  cleanup.runAll();
  return result;
}
