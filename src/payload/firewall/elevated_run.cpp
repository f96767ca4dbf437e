/*
 * Builds and parses the elevated run's private argument list (the marker, then the requester's id,
 * then the user's arguments). Maps the elevated run's stage and code to firewall.exe's exit code.
 */
#include "payload/firewall/elevated_run.h"

namespace {

constexpr const char* elevatedRunMarker = "--elevated-run-for";
constexpr uint32_t errorCancelled = 1223;  // ERROR_CANCELLED: the user said no

// Accepts 1 to 10 ASCII digits only. Ten digits can exceed 32 bits, so the value is summed in 64
// bits and checked: "4294967295" passes, "4294967296" is refused, and "007" gives 7.
std::optional<uint32_t> parseProcessId(const std::string& text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(value);
}

}  // namespace

std::vector<std::string> elevatedRunArguments(uint32_t requesterId,
                                              const std::vector<std::string>& args) {
  std::vector<std::string> result{elevatedRunMarker, std::to_string(requesterId)};
  result.insert(result.end(), args.begin(), args.end());
  return result;
}

std::optional<ElevatedRunRequest> parseElevatedRun(const std::vector<std::string>& args) {
  // Fewer than two arguments, or another first one, means this is the user's own run, not the
  // elevated one.
  if (args.size() < 2 || args[0] != elevatedRunMarker) return std::nullopt;
  const std::optional<uint32_t> requester = parseProcessId(args[1]);
  if (!requester) return std::nullopt;
  // Everything after the id is passed on unchecked here; setRule checks it again.
  return ElevatedRunRequest{*requester, std::vector<std::string>(args.begin() + 2, args.end())};
}

FirewallExit exitForElevation(const ElevatedRun& run) {
  switch (run.stage) {
    case ElevationStage::NotStarted:
      // Before the run starts, only code 1223 counts as a cancelled prompt; any other start error
      // is a failed run.
      return run.code == errorCancelled ? FirewallExit::ApprovalCancelled
                                        : FirewallExit::ApprovedRunFailed;
    case ElevationStage::ApprovalTimedOut:
      return FirewallExit::ApprovalTimedOut;
    case ElevationStage::RunTimedOut:
      return FirewallExit::ApprovedRunFailed;
    case ElevationStage::Finished:
      // A finished run's code passes through only when it is 0 or 6; any other, such as 2 from a
      // refused argument list, becomes 4.
      if (run.code == static_cast<uint32_t>(FirewallExit::RuleSet)) return FirewallExit::RuleSet;
      if (run.code == static_cast<uint32_t>(FirewallExit::NetshFailed)) {
        return FirewallExit::NetshFailed;
      }
      return FirewallExit::ApprovedRunFailed;
  }
  // Reached only for a stage value outside the listed ones.
  return FirewallExit::ApprovedRunFailed;
}
