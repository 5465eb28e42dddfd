#pragma once

#include <QString>

namespace vistrand {

// Appends text to out as a JSON string: quoted, with the quote, the backslash
// and every control character escaped (RFC 8259), the rest as it is. For JSON
// written on a hot path, where building a QJsonDocument costs more than the work.
void AppendJsonString(QString& out, const QString& text);

}  // namespace vistrand
