#include "platform/library_search.h"

#include <windows.h>

void loadLibrariesOnlyFromSystem32() {
  // Fails only for flags it does not know; this one it always knows.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}
