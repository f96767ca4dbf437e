/*
 * Checks runWizard and boxWith with scripted dialogs. ScriptedDialogs records each dialog's text
 * and style and answers from a queue. This lets each test assert the exact dialog sequence: the
 * confirmation, the run's error, or the already-running notice. It also checks that the
 * session-wide name is claimed before any dialog. The Box test drives boxWith with a fake dialog
 * function to check the UTF-8 to UTF-16 conversion, the caption and what happens to text holding a
 * zero byte.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "main/box.h"
#include "main/wizard.h"
#include "platform/utf.h"

namespace {

// Text is kept as UTF-8 bytes, so embedded NULs and exact content survive for comparison.
struct ShownDialog {
  std::string text;
  unsigned style;
};

// Records each dialog and answers from a script.
struct ScriptedDialogs {
  // Answers are consumed front first; after they run out every dialog gets 0, which the tests
  // treat as a dialog that could not be shown.
  std::vector<int> answers;
  std::vector<ShownDialog> shown;

  Box box() {
    return [this](std::string_view text, unsigned style) {
      shown.push_back({std::string(text), style});
      const int answer = answers.empty() ? 0 : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      return answer;
    };
  }
};

// No other wizard runs.
bool nameIsFree(std::string_view) { return true; }

// Every answer other than IDYES, including 0, ends the wizard after the single confirmation
// dialog.
TEST(Wizard, OnlyYesStartsTheRun) {
  for (int answer : {IDNO, 0, 2, IDOK}) {
    ScriptedDialogs dialogs{{answer}, {}};
    bool ran = false;
    runWizard(dialogs.box(), nameIsFree, [&] {
      ran = true;
      return Status();
    });
    EXPECT_FALSE(ran) << answer;
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, kConfirmationText);
    EXPECT_EQ(dialogs.shown[0].style, 36u);
  }
}

// The run's error text, NUL byte included, reaches the second dialog byte for byte.
TEST(Wizard, ShowsTheRunsErrorUnchangedWithStyle16) {
  const std::string text("업데이트 파일 적용 완료, 앱 시작 오류:\nERROR\n\0z", 62);
  ScriptedDialogs dialogs{{IDYES}, {}};
  runWizard(dialogs.box(), nameIsFree, [&] { return Status(Error(text)); });
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].text, text);
  EXPECT_EQ(dialogs.shown[1].style, 16u);
}

TEST(Wizard, ShowsNothingAfterASuccessfulRun) {
  ScriptedDialogs dialogs{{IDYES}, {}};
  runWizard(dialogs.box(), nameIsFree, [] { return Status(); });
  EXPECT_EQ(dialogs.shown.size(), 1u);
}

TEST(Wizard, TakesTheSessionsMutexBeforeTheFirstDialog) {
  ScriptedDialogs dialogs{{IDYES}, {}};
  std::vector<std::string> names;
  // SIZE_MAX stays if the name check is never called, so the check below fails clearly in that
  // case.
  size_t dialogsBefore = SIZE_MAX;
  runWizard(
      dialogs.box(),
      [&](std::string_view name) {
        names.emplace_back(name);
        // Records how many dialogs had been shown when the name was claimed; 0 proves the claim
        // comes first.
        dialogsBefore = dialogs.shown.size();
        return true;
      },
      [] { return Status(); });
  EXPECT_EQ(names, std::vector<std::string>{"Local\\Wrenbarrow.UpgradeWizard"});
  EXPECT_EQ(dialogsBefore, 0u);
}

// Whatever the answer (0: the dialog could not be shown), the second wizard
// ends there, as a refusal does.
TEST(Wizard, ASecondWizardOnlySaysTheFirstIsRunning) {
  // Both a shown and an unshown notice end the wizard; the queued IDYES must go unused, so it
  // cannot start the run.
  for (int answer : {IDOK, 0}) {
    ScriptedDialogs dialogs{{answer, IDYES}, {}};
    bool ran = false;
    runWizard(dialogs.box(), [](std::string_view) { return false; }, [&] {
      ran = true;
      return Status();
    });
    EXPECT_FALSE(ran) << answer;
    ASSERT_EQ(dialogs.shown.size(), 1u) << answer;
    EXPECT_EQ(dialogs.shown[0].text, "업그레이드 마법사가 이미 실행 중입니다.");
    EXPECT_EQ(dialogs.shown[0].style, 64u);
  }
}

// boxWith returns the dialog function's answer unchanged. The first call checks that an invalid
// UTF-8 byte becomes U+FFFD. The second checks that text holding a zero byte reaches the dialog as
// a null pointer instead.
TEST(Box, PassesCaptionStyleAndAnswerAndANullTextForZeroBytes) {
  std::vector<std::u16string> texts;
  std::vector<bool> nullTexts;
  std::u16string caption;
  unsigned style = 0;
  const DialogFunction dialog = [&](const char16_t* t, const char16_t* c, unsigned s) {
    nullTexts.push_back(t == nullptr);
    // A null text would make constructing the u16string undefined, so it is recorded as empty and
    // the null is noted separately.
    texts.push_back(t ? t : u"");
    caption = c;
    style = s;
    return 7;
  };
  EXPECT_EQ(boxWith(dialog, "확인\n\xFF", 64), 7);
  EXPECT_EQ(texts[0], u"확인\n\uFFFD");
  EXPECT_EQ(caption, u"Wrenbarrow v0.27.0 업그레이드 마법사");
  EXPECT_EQ(style, 64u);
  EXPECT_EQ(boxWith(dialog, std::string("a\0b", 3), 16), 7);
  EXPECT_TRUE(nullTexts[1]);
  EXPECT_EQ(caption, u"Wrenbarrow v0.27.0 업그레이드 마법사");
  EXPECT_EQ(style, 16u);
}

}  // namespace
