// firewall.exe: opens or closes the game server's TCP port in the Windows
// firewall for one Java runtime, once the user has approved the
// administrator prompt. The user's run only checks and asks; its elevated
// copy of itself calls netsh.

#include <optional>
#include <string>
#include <vector>

#include "payload/firewall/elevated_run.h"
#include "payload/firewall/firewall_request.h"
#include "payload/firewall/netsh_arguments.h"
#include "platform/elevation.h"
#include "platform/fs.h"
#include "platform/library_search.h"
#include "platform/process.h"
#include "platform/program_arguments.h"
#include "platform/system_directory.h"
#include "update/path.h"

namespace {

std::optional<FirewallRequest> acceptRequest(const std::vector<std::string>& args) {
  std::optional<FirewallRequest> request = parseFirewallRequest(args);
  if (!request) return std::nullopt;
  const Result<FileKind> kind = statNoFollow(request->javaPath);
  if (!kind || *kind != FileKind::Regular) return std::nullopt;
  return request;
}

FirewallExit requestRule(const std::vector<std::string>& args) {
  if (!acceptRequest(args)) return FirewallExit::BadArguments;
  return exitForElevation(runSelfElevated(elevatedRunArguments(currentProcessId(), args),
                                          approvalLimitMs, elevatedRunLimitMs));
}

FirewallExit setRule(const ElevatedRunRequest& run) {
  // The elevated entry can be started by anyone, so it trusts nothing it was given.
  const std::optional<FirewallRequest> request = acceptRequest(run.args);
  if (!request) return FirewallExit::BadArguments;
  // Approved only after the requester gave up: it has reported a time-out,
  // so the firewall must stay as it is.
  if (!processIsRunning(run.requesterId)) return FirewallExit::ApprovedRunFailed;
  const Result<std::string> system = systemDirectory();
  if (!system) return FirewallExit::NetshFailed;
  if (runToEnd(joinPath({*system, "netsh.exe"}), netshArguments(*request))) {
    return FirewallExit::NetshFailed;
  }
  return FirewallExit::RuleSet;
}

}  // namespace

int main() {
  // Before anything else, in the user's run and in the elevated one alike.
  loadLibrariesOnlyFromSystem32();
  const std::vector<std::string> args = programArguments();
  const std::optional<ElevatedRunRequest> elevated = parseElevatedRun(args);
  return static_cast<int>(elevated ? setRule(*elevated) : requestRule(args));
}
