#pragma once
// Starting one child: lookup, command line, environment, window setting and
// exactly the three given handles inherited.

#include <windows.h>

#include "platform/process.h"

// The child's standard streams; each must be inheritable.
struct ChildStreams {
  HANDLE input;
  HANDLE output;
  HANDLE error;
};

Result<ChildProcess> spawnChild(const StartRequest& request, const ChildStreams& streams);
