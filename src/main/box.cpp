/*
 * Gives boxWith the platform's showMessageBox, so system dialogs get the same conversion and
 * caption.
 */
#include "main/box.h"

#include "platform/dialog.h"

int box(std::string_view text, unsigned style) {
  return boxWith(showMessageBox, text, style);
}
