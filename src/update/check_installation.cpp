/*
 * These checks only read. checkInstallation probes three paths and stops at the first failure.
 * checkAppNotRunning asks tasklist for processes with that image name and refuses when one is
 * listed.
 */
#include "update/check_installation.h"

#include "platform/ascii_case.h"
#include "update/path.h"
#include "update/update_error.h"

Status checkInstallation(const InstallLayout& layout, const PathProbe& probe) {
  for (const std::string& path : {layout.electronExe, joinPath({layout.appDir, "package.json"}),
                                  joinPath({layout.appDir, "preload.js"})}) {
    if (probe(path)) return errorf("기존 앱 설치를 찾지 못했습니다: %s", {path});
  }
  return Status();
}

Status checkAppNotRunning(const OutputRunner& runAndCollect) {
  Result<std::string> listing =
      runAndCollect("tasklist.exe", {"/FI", "IMAGENAME eq electron.exe", "/FO", "CSV", "/NH"});
  if (!listing) return errorf("실행 중인 앱 확인 실패: %w", {listing.error()});
  // The text is lowercased, so the match ignores the case in which tasklist prints the name.
  const std::string text = asciiLowerCase(std::move(*listing));
  // The quotes make it the whole image-name field of the CSV listing.
  if (text.find("\"electron.exe\"") != std::string::npos) {
    return errorf("Wrenbarrow 및 실행 중인 Electron 앱을 완전히 종료한 후 다시 실행하세요.");
  }
  return Status();
}
