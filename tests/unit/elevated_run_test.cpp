/*
 * Checks the argument form for an elevated rerun and how its ending is reported.
 * elevatedRunArguments puts a marker and a requester id in front of the user's arguments, and
 * parseElevatedRun recognises and strips them. exitForElevation reduces a stage and code to one
 * FirewallExit value.
 */
#include <gtest/gtest.h>

#include "payload/firewall/elevated_run.h"

namespace {

using Args = std::vector<std::string>;

// 4294967295 is the largest unsigned 32-bit value, so the round trip covers the top of the id
// range, and the path with a blank must come back as one argument.
TEST(ElevatedRun, ArgumentsRoundTrip) {
  const Args user{"add", "25565", "C:\\a b\\java.exe"};
  const std::optional<ElevatedRunRequest> run =
      parseElevatedRun(elevatedRunArguments(4294967295u, user));
  ASSERT_TRUE(run);
  EXPECT_EQ(run->requesterId, 4294967295u);
  EXPECT_EQ(run->args, user);
}

TEST(ElevatedRun, OrdinaryArgumentsAreNotAnElevatedRun) {
  // Each of these is refused: a marker with no id, or an id that is empty, has trailing letters,
  // is negative or is one past the 32-bit range. So is a marker that is only the tail of a longer
  // first argument.
  const Args cases[] = {
      {},
      {"add", "25565", "C:\\jdk\\bin\\java.exe"},
      {"--elevated-run-for"},
      {"--elevated-run-for", ""},
      {"--elevated-run-for", "12x", "add"},
      {"--elevated-run-for", "4294967296", "add"},
      {"--elevated-run-for", "-1", "add"},
      {"x--elevated-run-for", "12", "add"},
  };
  for (const Args& args : cases) {
    std::string shown;
    for (const std::string& a : args) shown += "[" + a + "]";
    EXPECT_FALSE(parseElevatedRun(args)) << shown;
  }
}

// Wine shows no approval prompt (its "runas" simply starts the program), so
// the cancel and time-out paths are proven here rather than under Wine.
TEST(ExitForElevation, MapsEveryOutcome) {
  struct Case {
    ElevatedRun run;
    FirewallExit expected;
  };
  // Only NotStarted with code 1223 means cancelled. Only Finished with code 0 or 6 gives RuleSet
  // or NetshFailed. Every other pairing listed, including a run timeout and Finished with
  // 0xC0000005, maps to ApprovedRunFailed.
  const Case cases[] = {
      {{ElevationStage::NotStarted, 1223}, FirewallExit::ApprovalCancelled},
      {{ElevationStage::NotStarted, 5}, FirewallExit::ApprovedRunFailed},
      {{ElevationStage::NotStarted, 0}, FirewallExit::ApprovedRunFailed},
      {{ElevationStage::ApprovalTimedOut, 0}, FirewallExit::ApprovalTimedOut},
      {{ElevationStage::RunTimedOut, 0}, FirewallExit::ApprovedRunFailed},
      {{ElevationStage::Finished, 0}, FirewallExit::RuleSet},
      {{ElevationStage::Finished, 6}, FirewallExit::NetshFailed},
      {{ElevationStage::Finished, 2}, FirewallExit::ApprovedRunFailed},
      {{ElevationStage::Finished, 3}, FirewallExit::ApprovedRunFailed},
      {{ElevationStage::Finished, 5}, FirewallExit::ApprovedRunFailed},
      {{ElevationStage::Finished, 0xC0000005}, FirewallExit::ApprovedRunFailed},
  };
  for (const Case& c : cases) {
    // The stage is cast to int so the enum can be streamed into the failure message.
    EXPECT_EQ(exitForElevation(c.run), c.expected)
        << static_cast<int>(c.run.stage) << " " << c.run.code;
  }
}

}  // namespace
