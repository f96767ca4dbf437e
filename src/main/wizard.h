#pragma once
// The wizard's one pass: confirm, run the update, show its error.

#include <functional>
#include <string_view>

#include "main/box.h"
#include "platform/error.h"

inline constexpr const char* kConfirmationText =
    "기존 Wrenbarrow 앱을 v0.27.0로 업데이트합니다.\n"
    "먼저 서버를 정상 종료하고 앱을 트레이에서도 완전히 종료하세요.\n"
    "서버 데이터는 변경하지 않습니다. 계속할까요?";

// Held for the whole pass, so that a second wizard started meanwhile (a
// double click on the download) does not copy from a folder this one is
// renaming. Per session: another user's wizard works on another installation.
inline constexpr const char* kSingleRunMutex = "Local\\Wrenbarrow.UpgradeWizard";
inline constexpr const char* kAlreadyRunningText = "업그레이드 마법사가 이미 실행 중입니다.";

// Takes a named mutex for the rest of the process; false when another holds it.
using HoldMutex = std::function<bool(std::string_view name)>;

void runWizard(const Box& box, const HoldMutex& holdMutex, const std::function<Status()>& update);
