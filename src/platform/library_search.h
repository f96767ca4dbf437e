#pragma once
// Where libraries loaded by name at run time may come from.

// From now on System32 only: never the program's own folder (a Downloads
// folder full of other downloads, or the app's folder for an elevated run)
// nor the working folder, where a planted library would run inside the
// program. Call it first, before anything can load a library.
void loadLibrariesOnlyFromSystem32();
