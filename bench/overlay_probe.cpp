// Applies an archive over a folder as the wizard's overlay does and reports
// the process's peak working set before and after, for overlay_memory.sh.
//   overlay_probe ARCHIVE STAGE_DIR
// Prints "loaded_kib N" (after reading the archive) and "peak_kib N";
// on failure the overlay's error text and exit code 1.

#include <windows.h>
#include <psapi.h>

#include <cstdio>

#include "platform/fs.h"
#include "platform/win/wide.h"
#include "update/apply_payload.h"
#include "update/replace_file.h"

namespace {

unsigned long long peakKib() {
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  K32GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  return memory.PeakWorkingSetSize / 1024;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: overlay_probe ARCHIVE STAGE_DIR\n");
    return 2;
  }
  const Result<std::string> archive = readWholeFile(fromWide(argv[1]));
  if (!archive) {
    std::fprintf(stderr, "%s\n", archive.error().text().c_str());
    return 1;
  }
  const unsigned long long loaded = peakKib();
  const Status err = applyPayload(reinterpret_cast<const unsigned char*>(archive->data()),
                                  archive->size(), fromWide(argv[2]), replaceFile);
  if (err) {
    std::fprintf(stderr, "%s\n", err->text().c_str());
    return 1;
  }
  std::printf("loaded_kib %llu\npeak_kib %llu\n", loaded, peakKib());
  return 0;
}
