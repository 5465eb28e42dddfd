#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace vistrand {

// The 8-bit texts of the workstation link are Latin-1: one byte per
// character, and '?' for a character Latin-1 cannot hold. A character beyond
// the Basic Multilingual Plane (a surrogate pair in the text) is one '?' too,
// never two, and a lone surrogate is one.
QByteArray Latin1Bytes(QStringView text);
// The same, appended to bytes in one growth of the buffer.
void AppendLatin1(QByteArray& bytes, QStringView text);

}  // namespace vistrand
