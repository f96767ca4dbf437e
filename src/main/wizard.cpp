/*
 * Takes the single-run mutex first, then asks for confirmation and runs the update only on Yes. An
 * update error is shown as an error dialog, and every path returns normally.
 */
#include "main/wizard.h"

void runWizard(const Box& box, const HoldMutex& holdMutex, const std::function<Status()>& update) {
  // When another process holds the mutex, only the information dialog appears, and nothing is
  // asked.
  if (!holdMutex(kSingleRunMutex)) {
    box(kAlreadyRunningText, MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (box(kConfirmationText, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  if (const Status err = update()) box(err->text(), MB_OK | MB_ICONERROR);
}
