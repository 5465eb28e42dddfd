#pragma once

#include <QString>

namespace vistrand {

// Heads of the server object's log lines.
inline const QString kClassHead = QStringLiteral("Vistrand, clsVistrand");
inline constexpr int kServerLevel = 8;
// Most of a workstation's text that an error line quotes.
inline constexpr qsizetype kQuotedMessageLimit = 256;
inline constexpr qsizetype kQuotedFieldLimit = 64;

}  // namespace vistrand
