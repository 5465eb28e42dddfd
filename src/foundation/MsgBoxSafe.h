#pragma once

#include <QString>
#include <cstdint>

namespace vistrand {

// Message-box style values (buttons and icon), as the callers pass them.
inline constexpr int kMsgBoxOkOnly = 0;
inline constexpr int kMsgBoxOkCancel = 1;
inline constexpr int kMsgBoxAbortRetryIgnore = 2;
inline constexpr int kMsgBoxYesNoCancel = 3;
inline constexpr int kMsgBoxYesNo = 4;
inline constexpr int kMsgBoxRetryCancel = 5;
inline constexpr int kMsgBoxCritical = 16;
inline constexpr int kMsgBoxQuestion = 32;
inline constexpr int kMsgBoxExclamation = 48;
inline constexpr int kMsgBoxInformation = 64;

// The answers: the button that was pressed.
inline constexpr std::int16_t kMsgBoxAnswerOk = 1;
inline constexpr std::int16_t kMsgBoxAnswerCancel = 2;
inline constexpr std::int16_t kMsgBoxAnswerAbort = 3;
inline constexpr std::int16_t kMsgBoxAnswerRetry = 4;
inline constexpr std::int16_t kMsgBoxAnswerIgnore = 5;
inline constexpr std::int16_t kMsgBoxAnswerYes = 6;
inline constexpr std::int16_t kMsgBoxAnswerNo = 7;

// A message box that shows nothing and answers 0 while the process runs
// unattended. Otherwise the prompt, with "CR LF text2 (text)" when text is
// given, on the operator's screen (foundation/OperatorScreen.h); the answer is
// the button pressed (0 when none could be shown).
std::int16_t MsgBoxSafe(const QString& prompt, int buttons = kMsgBoxOkOnly, const QString& title = {},
                        const QString& text = {}, const QString& text2 = {}, const QString& helpFile = {},
                        int helpContext = 0);

}  // namespace vistrand
