#pragma once
// The staging copy's operations on the real file system.

#include "update/clone.h"

CloneFileSystem systemCloneFileSystem();
