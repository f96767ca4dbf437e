#pragma once
// The run's last phases wired to the system: log preparation, the
// update-applied dialog, the launch and the start-up watch.

#include "main/box.h"
#include "platform/error.h"
#include "update/cleanup.h"
#include "update/install_layout.h"

Status launchAndWatch(const InstallLayout& layout, const StageNames& stage, bool shortcutFailed,
                      Cleanup& cleanup, const Box& box);
