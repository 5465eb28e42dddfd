#pragma once

#include <QString>

namespace vistrand {

// Heads of the server object's log lines.
inline const QString kClassHead = QStringLiteral("Vistrand, clsVistrand");
inline constexpr int kServerLevel = 8;

}  // namespace vistrand
