#pragma once
// The wizard's one pass: confirm, run the update, show its error.

#include <functional>

#include "main/box.h"
#include "platform/error.h"

inline constexpr const char* kConfirmationText =
    "기존 Wrenbarrow 앱을 v0.27.0로 업데이트합니다.\n"
    "먼저 서버를 정상 종료하고 앱을 트레이에서도 완전히 종료하세요.\n"
    "서버 데이터는 변경하지 않습니다. 계속할까요?";

void runWizard(const Box& box, const std::function<Status()>& update);
