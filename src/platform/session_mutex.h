#pragma once
// A name that one process of the user's session holds at a time.

#include <string_view>

// Creates the named mutex and keeps it until the process ends; a name under
// "Local\" belongs to the current session. False when another process
// already has a mutex of that name.
bool holdSessionMutex(std::string_view name);
