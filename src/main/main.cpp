// The wizard's entry. Command-line arguments are ignored; the exit status is
// 0 whichever way the pass went (2 only when no dialog can be shown at all).

#include "main/box.h"
#include "main/update_phases.h"
#include "main/wizard.h"
#include "platform/library_search.h"
#include "platform/session_mutex.h"

int main() {
  loadLibrariesOnlyFromSystem32();
  runWizard(box, holdSessionMutex, update);
  return 0;
}
