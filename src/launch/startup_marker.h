#pragma once
// What the app's start-up report says, judged on its bytes.

#include <string_view>

enum class MarkerState { Ready, Failed, Undecided };

// "READY\n0.27.0" at the start is ready (whatever follows), "ERROR\n" failed,
// anything else (not yet written, half written, another version) undecided.
MarkerState classifyMarker(std::string_view content);
