// Times the wizard's staging copy of SOURCE into TARGET and reports the
// process's peak memory, for staging_copy.sh.
//   clone_timer SOURCE TARGET
// Prints "clone_ms N", "peak_working_set_kib N" and "peak_private_kib N";
// on failure the clone's error text and exit code 1.

#include <windows.h>
#include <psapi.h>

#include <cstdio>

#include "main/clone_file_system.h"
#include "platform/win/wide.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: clone_timer SOURCE TARGET\n");
    return 2;
  }
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  const Status err = clone(systemCloneFileSystem(), fromWide(argv[1]), fromWide(argv[2]));
  QueryPerformanceCounter(&end);
  if (err) {
    std::fprintf(stderr, "%s\n", err->text().c_str());
    return 1;
  }
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  K32GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  std::printf("clone_ms %lld\npeak_working_set_kib %llu\npeak_private_kib %llu\n",
              (end.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart,
              static_cast<unsigned long long>(memory.PeakWorkingSetSize / 1024),
              static_cast<unsigned long long>(memory.PeakPagefileUsage / 1024));
  return 0;
}
