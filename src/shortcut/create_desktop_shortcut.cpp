#include "shortcut/create_desktop_shortcut.h"

bool createDesktopShortcut(const InstallLayout& layout, Cleanup& cleanup, const ShortcutOps& ops) {
  Result<WrittenScript> script = ops.writeScriptFile(kShortcutScript);
  if (!script) return true;
  // Removed only when the whole run ends, also after a failed write.
  cleanup.add([path = script->path, removeFile = ops.removeFile] { removeFile(path); });
  if (script->writeResult) return true;
  const Status hostResult = ops.runToEnd(
      "cscript.exe", {"//Nologo", "//E:JScript", script->path, layout.electronExe, layout.appDir,
                      layout.installDir});
  return hostResult.has_value();
}
