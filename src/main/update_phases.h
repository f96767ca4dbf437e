#pragma once
// The update run wired to the real operations.

#include "platform/error.h"

Status update();
