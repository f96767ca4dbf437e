#pragma once
// The hand-over between firewall.exe as the user started it and its own
// elevated run: the private arguments, the time limits and how the elevated
// run's outcome becomes the exit code.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "payload/firewall/firewall_exit.h"
#include "platform/elevation.h"

// The application stops waiting for firewall.exe after 130 s; both limits
// together stay well inside that.
constexpr uint32_t approvalLimitMs = 90'000;
constexpr uint32_t elevatedRunLimitMs = 30'000;
static_assert(approvalLimitMs + elevatedRunLimitMs <= 120'000, "must end before the caller's 130 s");

struct ElevatedRunRequest {
  // The run that asked; once it has ended nobody waits for the result.
  uint32_t requesterId;
  std::vector<std::string> args;
};

// The private marker and the requester's process id ahead of the user's arguments.
std::vector<std::string> elevatedRunArguments(uint32_t requesterId,
                                              const std::vector<std::string>& args);
// Nothing when the arguments do not start with the private marker and a process id.
std::optional<ElevatedRunRequest> parseElevatedRun(const std::vector<std::string>& args);

// Cancelled prompt 3, prompt not answered in time 5, the elevated run's own
// netsh failure 6, its success 0; every other failure to start or finish 4.
FirewallExit exitForElevation(const ElevatedRun& run);
