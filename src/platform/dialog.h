#pragma once
// The system's message dialog.

// Shows a message dialog and blocks until it is answered; gives the system's
// answer code unchanged (0 when no dialog could be shown). The dialog function
// is bound by name at the first call; when that fails the process ends at
// once with exit status 2, since no dialog can ever be shown.
int showMessageBox(const char16_t* text, const char16_t* caption, unsigned style);
