#pragma once
// Running this program once more with administrator rights, which the user
// grants or refuses at the system's approval prompt.

#include <cstdint>
#include <string>
#include <vector>

enum class ElevationStage { NotStarted, ApprovalTimedOut, RunTimedOut, Finished };

struct ElevatedRun {
  ElevationStage stage;
  // NotStarted: the system's error code (1223 when the user cancelled);
  // Finished: the elevated run's exit code; otherwise 0.
  uint32_t code;
};

// Starts this program's own file elevated with the arguments and waits,
// first up to `approvalLimitMs` for the prompt to be answered and the run
// to start, then up to `runLimitMs` for the run to end. A run still going
// after that is left alone.
ElevatedRun runSelfElevated(const std::vector<std::string>& args, uint32_t approvalLimitMs,
                            uint32_t runLimitMs);

uint32_t currentProcessId();
// False once the process has ended, or when it cannot be looked at.
bool processIsRunning(uint32_t processId);
