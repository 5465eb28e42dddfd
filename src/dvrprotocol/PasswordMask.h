#pragma once

#include <QString>

namespace vistrand {

// What a trace or a relayed text shows in place of a DVR password.
inline const QString kPasswordMask = QStringLiteral("********");

// Replaces every occurrence of password in text with the mask (an empty password masks nothing).
QString MaskPassword(QString text, const QString& password);

// Replaces the value of every <PASSWORD>…</PASSWORD> element with the mask.
QString MaskPasswordElements(QString text);

}  // namespace vistrand
