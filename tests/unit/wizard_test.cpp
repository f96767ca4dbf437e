#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/box.h"
#include "main/wizard.h"
#include "platform/utf.h"

namespace {

struct ShownDialog {
  std::string text;
  unsigned style;
};

// Records each dialog and answers from a script.
struct ScriptedDialogs {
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

TEST(Wizard, OnlyYesStartsTheRun) {
  for (int answer : {IDNO, 0, 2, IDOK}) {
    ScriptedDialogs dialogs{{answer}, {}};
    bool ran = false;
    runWizard(dialogs.box(), [&] {
      ran = true;
      return Status();
    });
    EXPECT_FALSE(ran) << answer;
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, kConfirmationText);
    EXPECT_EQ(dialogs.shown[0].style, 36u);
  }
}

TEST(Wizard, ShowsTheRunsErrorUnchangedWithStyle16) {
  const std::string text("업데이트 파일 적용 완료, 앱 시작 오류:\nERROR\n\0z", 62);
  ScriptedDialogs dialogs{{IDYES}, {}};
  runWizard(dialogs.box(), [&] { return Status(Error(text)); });
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].text, text);
  EXPECT_EQ(dialogs.shown[1].style, 16u);
}

TEST(Wizard, ShowsNothingAfterASuccessfulRun) {
  ScriptedDialogs dialogs{{IDYES}, {}};
  runWizard(dialogs.box(), [] { return Status(); });
  EXPECT_EQ(dialogs.shown.size(), 1u);
}

TEST(Box, PassesCaptionStyleAndAnswerAndANullTextForZeroBytes) {
  std::vector<std::u16string> texts;
  std::vector<bool> nullTexts;
  std::u16string caption;
  unsigned style = 0;
  const DialogFunction dialog = [&](const char16_t* t, const char16_t* c, unsigned s) {
    nullTexts.push_back(t == nullptr);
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
