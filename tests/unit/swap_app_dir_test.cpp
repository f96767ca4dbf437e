/*
 * Tests swapAppDir, which renames the live app directory to the backup name, then renames the
 * stage into its place, and renames the backup back once if the second move fails. The
 * RenameOperation records each call and fails the calls selected by index in renameFails.
 */
#include <gtest/gtest.h>

#include "update/swap_app_dir.h"

namespace {

const std::string kApp = "C:\\W\\resources\\app";
const std::string kStage = "C:\\W\\resources\\app.stage-20270307-140509.123456";
const std::string kBackup = "C:\\W\\resources\\app.backup-20270307-140509.123456";

Error renameError(const std::string& from, const std::string& to, const std::string& reason) {
  return Error("rename " + from + " " + to + ": " + reason);
}

struct SwapCase {
  const char* what;
  std::vector<bool> renameFails;  // by call, in order
  std::vector<std::pair<std::string, std::string>> calls;
  std::string error;  // "" for success
};

void PrintTo(const SwapCase& c, std::ostream* out) { *out << c.what; }

class SwapAppDir : public testing::TestWithParam<SwapCase> {};

TEST_P(SwapAppDir, RenamesAndRestoresOnce) {
  const SwapCase& c = GetParam();
  std::vector<std::pair<std::string, std::string>> calls;
  const RenameOperation rename = [&](const std::string& from, const std::string& to) -> Status {
    calls.emplace_back(from, to);
    // Calls past the end of renameFails succeed, so {true} fails only the first rename.
    if (calls.size() <= c.renameFails.size() && c.renameFails[calls.size() - 1]) {
      return renameError(from, to, "Access denied.");
    }
    return Status();
  };

  const Status err = swapAppDir(rename, kApp, kStage, kBackup);

  EXPECT_EQ(calls, c.calls);
  EXPECT_EQ(err ? err->text() : "", c.error);
  // Neither error stays attached: the message is plain text.
  if (err) EXPECT_EQ(err->cause(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, SwapAppDir,
    testing::Values(
        SwapCase{"both renames succeed", {false, false}, {{kApp, kBackup}, {kStage, kApp}}, ""},
        SwapCase{"first rename fails: nothing moved, error unchanged",
                 {true},
                 {{kApp, kBackup}},
                 "rename " + kApp + " " + kBackup + ": Access denied."},
        SwapCase{"second rename fails, restore succeeds",
                 {false, true, false},
                 {{kApp, kBackup}, {kStage, kApp}, {kBackup, kApp}},
                 "업데이트 이동 실패: rename " + kStage + " " + kApp +
                     ": Access denied. / 복원 결과: <nil>"},
        SwapCase{"second rename and restore fail",
                 {false, true, true},
                 {{kApp, kBackup}, {kStage, kApp}, {kBackup, kApp}},
                 "업데이트 이동 실패: rename " + kStage + " " + kApp + ": Access denied. / 복원 결과: rename " +
                     kBackup + " " + kApp + ": Access denied."}));

}  // namespace
