#include "platform/process.h"

#include <utility>

#include "platform/exit_status.h"
#include "platform/win/spawn.h"
#include "platform/win/system_error.h"
#include "platform/win/unique_handle.h"

namespace {

Error systemError(const char* operation, DWORD code) {
  return Error(std::string(operation) + ": " + systemMessage(code));
}

// One handle on the null device serves every stream that is not collected.
Result<UniqueHandle> openNullDevice() {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  UniqueHandle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!nul) return pathError("open", "NUL", GetLastError());
  return nul;
}

struct Pipe {
  UniqueHandle read;   // the wizard's end, never inherited
  UniqueHandle write;  // the child's end
};

Result<Pipe> openPipe() {
  HANDLE read;
  HANDLE write;
  if (!CreatePipe(&read, &write, nullptr, 0)) return systemError("pipe", GetLastError());
  Pipe pipe{UniqueHandle(read), UniqueHandle(write)};
  if (!SetHandleInformation(write, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    return systemError("pipe", GetLastError());
  }
  return pipe;
}

// Reads until every writer has closed its end; gives 0 or the error code.
// A zero-byte read is not the end: a child may write nothing.
DWORD readToEnd(HANDLE pipe, std::string* into) {
  char buffer[4096];
  for (;;) {
    DWORD count = 0;
    if (!ReadFile(pipe, buffer, sizeof buffer, &count, nullptr)) {
      const DWORD code = GetLastError();
      return code == ERROR_BROKEN_PIPE ? 0 : code;
    }
    if (into != nullptr) into->append(buffer, count);
  }
}

DWORD WINAPI drainAndDrop(LPVOID pipe) {
  readToEnd(static_cast<HANDLE>(pipe), nullptr);
  return 0;
}

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  if (handle_ != nullptr) CloseHandle(handle_);
}

Status ChildProcess::wait() {
  if (WaitForSingleObject(handle_, INFINITE) == WAIT_FAILED) {
    return systemError("wait", GetLastError());
  }
  DWORD code;
  if (!GetExitCodeProcess(handle_, &code)) return systemError("wait", GetLastError());
  if (code != 0) return Error(exitStatusText(code));
  return Status();
}

Result<ChildProcess> startProcess(const StartRequest& request) {
  const Result<UniqueHandle> nul = openNullDevice();
  if (!nul) return nul.error();
  return spawnChild(request, {nul->get(), nul->get(), nul->get()});
}

Status runToEnd(const std::string& program, const std::vector<std::string>& args) {
  Result<ChildProcess> child = startProcess({program, args, {}, {}});
  if (!child) return child.error();
  return child->wait();
}

Result<std::string> runAndCollect(const std::string& program,
                                  const std::vector<std::string>& args) {
  const Result<UniqueHandle> nul = openNullDevice();
  if (!nul) return nul.error();
  Result<Pipe> output = openPipe();
  if (!output) return output.error();
  Result<Pipe> errors = openPipe();
  if (!errors) return errors.error();

  // Standard error is drained on a thread of its own, so that a child filling
  // it while the wizard reads standard output can never block both.
  const UniqueHandle drain(
      CreateThread(nullptr, 0, drainAndDrop, errors->read.get(), 0, nullptr));
  if (!drain) return systemError("CreateThread", GetLastError());

  Result<ChildProcess> child =
      spawnChild({program, args, {}, {}}, {nul->get(), output->write.get(), errors->write.get()});
  // Only the child may hold the writing ends now, so the reads end with it.
  output->write.reset();
  errors->write.reset();

  std::string collected;
  const DWORD readFailure = child ? readToEnd(output->read.get(), &collected) : 0;
  // A child still writing after a failed read must not block on a full pipe.
  output->read.reset();
  WaitForSingleObject(drain.get(), INFINITE);
  if (!child) return child.error();
  if (Status exit = child->wait()) return *exit;
  if (readFailure) return systemError("read standard output", readFailure);
  return collected;
}
