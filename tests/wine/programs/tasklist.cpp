// Stands in for tasklist.exe: logs its command line (one UTF-8 line per call
// to tasklist.log) and the start-up flags and show command it was handed (one
// JSON object per call to tasklist-startup.log), prints the bytes of tasklist.out and exits with the code
// in tasklist.code (default 0).

#include "platform/win/wide.h"
#include "support.h"

int wmain() {
  appendFileBytes(besideSelf(L"tasklist.log"), fromWide(GetCommandLineW()) + "\n");
  appendFileBytes(besideSelf(L"tasklist-startup.log"), "{" + startupFieldsJson() + "}\n");
  std::string output;
  if (readFileBytes(besideSelf(L"tasklist.out"), output)) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), output.data(), static_cast<DWORD>(output.size()), &written, nullptr);
  }
  return static_cast<int>(codeFromFile(L"tasklist.code", 0));
}
