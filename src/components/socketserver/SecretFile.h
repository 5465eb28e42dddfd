#pragma once

#include <QByteArray>
#include <QString>

namespace vistrand {

inline constexpr int kShortestSecretBytes = 16;

// The shared secret held in a file: its bytes without trailing blanks and line
// ends. Raises a Failure (naming the file as what, never its content) when the
// file cannot be read or holds fewer than shortestBytes bytes.
// Raises a Failure naming the file as what when others may read it, or group or others may change it.
void RequirePrivateFile(const QString& path, const QString& what);

QByteArray ReadSecretFile(const QString& path, int shortestBytes = kShortestSecretBytes,
                          const QString& what = QStringLiteral("secret file"));

}  // namespace vistrand
