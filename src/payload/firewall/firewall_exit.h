#pragma once
// firewall.exe's exit codes, which the application's main process reads.

enum class FirewallExit : int {
  RuleSet = 0,
  BadArguments = 2,
  ApprovalCancelled = 3,
  ApprovedRunFailed = 4,
  ApprovalTimedOut = 5,
  NetshFailed = 6,
};
