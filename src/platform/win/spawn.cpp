/*
 * Starts a child process: the program is looked up with the wizard's environment and file checks,
 * the environment is prepared, and only the three stream handles may be inherited. The handle list
 * lives in a vector that the attribute list points into, so the vector is declared first and
 * outlives it. On success only the process handle is kept, inside the returned ChildProcess.
 */
#include "platform/win/spawn.h"

#include <algorithm>
#include <memory>

#include "platform/child_environment.h"
#include "platform/command_line.h"
#include "platform/environment.h"
#include "platform/program_lookup.h"
#include "platform/win/file_information.h"
#include "platform/win/system_error.h"
#include "platform/win/wide.h"

namespace {

bool isProgramFile(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info;
  return queryFileInformation(toWide(path), true, info) == 0 &&
         !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Links are not followed: a link beside the wizard is not the file it points to.
bool sameFile(const std::string& a, const std::string& b) {
  // Two paths are one file when the volume serial and both halves of the file index match.
  BY_HANDLE_FILE_INFORMATION first;
  BY_HANDLE_FILE_INFORMATION second;
  if (queryFileInformation(toWide(a), false, first) != 0) return false;
  if (queryFileInformation(toWide(b), false, second) != 0) return false;
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

std::wstring environmentBlock(const std::vector<std::string>& entries) {
  std::wstring block;
  for (const std::string& entry : entries) {
    block += toWide(entry);
    block += L'\0';
  }
  // Example: A=1 and B=2 give A=1\0B=2\0\0.
  block += L'\0';
  if (block.size() == 1) block += L'\0';  // an empty block still ends in two
  return block;
}

struct AttributeListDeleter {
  void operator()(LPPROC_THREAD_ATTRIBUTE_LIST list) const {
    DeleteProcThreadAttributeList(list);
    delete[] reinterpret_cast<char*>(list);
  }
};
using AttributeList = std::unique_ptr<_PROC_THREAD_ATTRIBUTE_LIST, AttributeListDeleter>;

// The list of handles the child inherits. It must outlive the list, which
// points into it, and may hold each handle only once.
DWORD inheritOnly(std::vector<HANDLE>& handles, AttributeList& list) {
  // Duplicates are removed, as the list requires: startProcess passes the null device as all three
  // streams, which leaves one handle.
  std::sort(handles.begin(), handles.end());
  handles.erase(std::unique(handles.begin(), handles.end()), handles.end());
  SIZE_T size = 0;
  // This call only reports the size needed for one attribute.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  auto* memory = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(new char[size]);
  if (!InitializeProcThreadAttributeList(memory, 1, 0, &size)) {
    const DWORD code = GetLastError();
    delete[] reinterpret_cast<char*>(memory);
    return code;
  }
  // Owned from here, so the deleter's DeleteProcThreadAttributeList runs only on a list that was
  // initialized; the earlier failure path frees the raw memory itself.
  list.reset(memory);
  if (!UpdateProcThreadAttribute(memory, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                 handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
    return GetLastError();
  }
  return 0;
}

}  // namespace

Result<ChildProcess> spawnChild(const StartRequest& request, const ChildStreams& streams) {
  const LookupSystem lookupSystem{getEnv, isProgramFile, sameFile};
  const Result<std::string> path = lookupProgram(request.program, lookupSystem);
  if (!path) return path.error();
  // An empty environment in the request means the wizard's own; the SYSTEMROOT value goes along to
  // childEnvironment.
  const Result<std::vector<std::string>> environment = childEnvironment(
      request.environment.empty() ? environmentEntries() : request.environment,
      getEnv("SYSTEMROOT"));
  if (!environment) return environment.error();

  std::vector<HANDLE> inherited{streams.input, streams.output, streams.error};
  AttributeList attributes;
  if (const DWORD code = inheritOnly(inherited, attributes)) {
    return pathError("fork/exec", *path, code);
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  if (request.window == ChildWindow::Hidden) {
    startup.StartupInfo.dwFlags |= STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_HIDE;
  }
  startup.StartupInfo.hStdInput = streams.input;
  startup.StartupInfo.hStdOutput = streams.output;
  startup.StartupInfo.hStdError = streams.error;
  startup.lpAttributeList = attributes.get();

  // Kept in a writable string because CreateProcessW may change the command line buffer.
  std::wstring line = toWide(commandLine(request.program, request.args));
  std::wstring block = environmentBlock(*environment);
  const std::wstring directory = toWide(request.workingDirectory);
  PROCESS_INFORMATION process{};
  // Inheritance is switched on, but the handle list narrows it to the streams; the looked-up path
  // is passed as the program, so the system does not search again.
  if (!CreateProcessW(toWide(*path).c_str(), line.data(), nullptr, nullptr, TRUE,
                      CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, block.data(),
                      directory.empty() ? nullptr : directory.c_str(), &startup.StartupInfo,
                      &process)) {
    return pathError("fork/exec", *path, GetLastError());
  }
  // The first thread's handle is not needed.
  CloseHandle(process.hThread);
  return ChildProcess(process.hProcess);
}
