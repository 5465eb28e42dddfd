#pragma once

#include <QString>
#include <cstdint>

namespace vistrand {

// Message-box style values (buttons and icon), as the callers pass them.
inline constexpr int kMsgBoxOkOnly = 0;
inline constexpr int kMsgBoxCritical = 16;
inline constexpr int kMsgBoxExclamation = 48;

// A message box that shows nothing and answers 0 while the process runs
// unattended. Otherwise the prompt, with "CR LF text2 (text)" when text is
// given; the answer is the button pressed.
std::int16_t MsgBoxSafe(const QString& prompt, int buttons = kMsgBoxOkOnly, const QString& title = {},
                        const QString& text = {}, const QString& text2 = {}, const QString& helpFile = {},
                        int helpContext = 0);

}  // namespace vistrand
