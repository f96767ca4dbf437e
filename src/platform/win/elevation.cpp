#include "platform/elevation.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <memory>

#include "platform/command_line.h"
#include "platform/win/unique_handle.h"
#include "platform/win/wide.h"

namespace {

struct ApprovalRequest {
  std::wstring program;
  std::wstring parameters;
  HANDLE process = nullptr;
  DWORD error = 0;
};

// ShellExecuteExW returns only once the prompt has been answered, so it runs
// on a thread of its own that the caller can stop waiting for.
DWORD WINAPI askForApproval(LPVOID context) {
  auto* request = static_cast<ApprovalRequest*>(context);
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"runas";
  info.lpFile = request->program.c_str();
  info.lpParameters = request->parameters.c_str();
  info.nShow = SW_HIDE;
  if (ShellExecuteExW(&info)) {
    request->process = info.hProcess;
  } else {
    request->error = GetLastError();
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}

std::wstring ownProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::wstring joinedArguments(const std::vector<std::string>& args) {
  std::string joined;
  for (const std::string& arg : args) {
    if (!joined.empty()) joined += ' ';
    joined += quoteArgument(arg);
  }
  return toWide(joined);
}

}  // namespace

ElevatedRun runSelfElevated(const std::vector<std::string>& args, uint32_t approvalLimitMs,
                            uint32_t runLimitMs) {
  auto request = std::make_unique<ApprovalRequest>();
  request->program = ownProgramPath();
  if (request->program.empty()) return {ElevationStage::NotStarted, GetLastError()};
  request->parameters = joinedArguments(args);

  const UniqueHandle thread(CreateThread(nullptr, 0, askForApproval, request.get(), 0, nullptr));
  if (!thread) return {ElevationStage::NotStarted, GetLastError()};
  if (WaitForSingleObject(thread.get(), approvalLimitMs) != WAIT_OBJECT_0) {
    // The thread may still be inside the prompt and use the request; the
    // process ends soon after, which takes both away.
    request.release();
    return {ElevationStage::ApprovalTimedOut, 0};
  }
  if (request->process == nullptr) return {ElevationStage::NotStarted, request->error};

  const UniqueHandle process(request->process);
  if (WaitForSingleObject(process.get(), runLimitMs) != WAIT_OBJECT_0) {
    return {ElevationStage::RunTimedOut, 0};
  }
  DWORD code;
  // An exit code that cannot be read counts as a failed run.
  if (!GetExitCodeProcess(process.get(), &code)) code = UINT32_MAX;
  return {ElevationStage::Finished, code};
}

uint32_t currentProcessId() { return GetCurrentProcessId(); }

bool processIsRunning(uint32_t processId) {
  const UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
  return process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}
