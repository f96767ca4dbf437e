#pragma once
// The desktop shortcut, written by the Windows Script Host from a fixed
// script so that the wizard never writes the shortcut format itself.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "update/cleanup.h"
#include "update/install_layout.h"

// Pure ASCII: the paths reach the script as arguments, never as text in it.
inline constexpr std::string_view kShortcutScript =
    R"js(var a=WScript.Arguments; var sh=new ActiveXObject("WScript.Shell"); var l=sh.CreateShortcut(sh.SpecialFolders("Desktop")+"\\Wrenbarrow.lnk"); l.TargetPath=a(0);l.Arguments='"'+a(1)+'"';l.WorkingDirectory=a(2);l.IconLocation=a(0)+",0";l.Save();)js";

struct WrittenScript {
  std::string path;
  Status writeResult;  // of the one write; the file is closed either way
};

struct ShortcutOps {
  // Creates "wb-shortcut-<random>.js" in the temporary folder and writes the
  // script into it; an error means no file was created.
  std::function<Result<WrittenScript>(std::string_view script)> writeScriptFile;
  std::function<void(const std::string& path)> removeFile;
  std::function<Status(const std::string& program, const std::vector<std::string>& args)> runToEnd;
};

// Never fails: gives true (the shortcut-failure flag) when the script file
// could not be created or written or the script host did not succeed.
bool createDesktopShortcut(const InstallLayout& layout, Cleanup& cleanup, const ShortcutOps& ops);

// The real temporary script file.
Result<WrittenScript> writeScriptToTemporaryFile(std::string_view script);
