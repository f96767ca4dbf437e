#include "platform/session_mutex.h"

#include <windows.h>

#include "platform/win/wide.h"

bool holdSessionMutex(std::string_view name) {
  // Not inheritable: the app the wizard starts outlives it and must not keep
  // the name. The handle stays open; the process's end releases it.
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, toWide(name).c_str());
  const DWORD error = GetLastError();
  if (mutex != nullptr && error == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return false;
  }
  if (mutex != nullptr) return true;
  // A copy running with other rights (elevated) owns a mutex this token may
  // not open. Any other failure leaves the name to nobody: the run goes on
  // unguarded rather than claim a wizard that is not there.
  return error != ERROR_ACCESS_DENIED;
}
