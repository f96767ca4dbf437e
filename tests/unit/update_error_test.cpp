/*
 * Tests errorf, a printf-like builder where %w inserts its argument and keeps it as the cause, %v
 * and %s insert text, an empty Status prints "<nil>", a missing argument prints "%!s(MISSING)",
 * and unknown verbs and a trailing % stay as written.
 */
#include <gtest/gtest.h>

#include "update/update_error.h"

namespace {

TEST(Errorf, FillsPlaceholdersAndWrapsOnlyWithW) {
  const Error cause("exit status 3");

  const Error wrapped = errorf("실행 중인 앱 확인 실패: %w", {cause});
  EXPECT_EQ(wrapped.text(), "실행 중인 앱 확인 실패: exit status 3");
  ASSERT_NE(wrapped.cause(), nullptr);
  EXPECT_EQ(wrapped.cause()->text(), "exit status 3");

  const Error formatted = errorf("업데이트 이동 실패: %v / 복원 결과: %v", {cause, Status()});
  EXPECT_EQ(formatted.text(), "업데이트 이동 실패: exit status 3 / 복원 결과: <nil>");
  EXPECT_EQ(formatted.cause(), nullptr);

  // Inserted text is not scanned again, so the "%v" inside "y%v" survives.
  const Error texts = errorf("a %s b %s", {"x", std::string("y%v")});
  EXPECT_EQ(texts.text(), "a x b y%v");
  EXPECT_EQ(texts.cause(), nullptr);
}

TEST(Errorf, KeepsZeroBytesAndUnknownVerbs) {
  const std::string detail("ERROR\n\0x", 8);
  const Error error = errorf("시작 오류:\n%s\n100%", {detail});
  // The explicit length 28 keeps the zero byte in the expected string.
  EXPECT_EQ(error.text(), std::string("시작 오류:\nERROR\n\0x\n100%", 28));
  EXPECT_EQ(errorf("%d %s").text(), "%d %!s(MISSING)");
}

}  // namespace
