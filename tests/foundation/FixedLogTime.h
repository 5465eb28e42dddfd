/*
 * Pins the local clock to one instant so that tests can compare log lines byte for byte; the stamp
 * is that same instant as the log writes it.
 */
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include "foundation/Clock.h"

namespace vistrand::test {

// 12/11/2009 03:04:05 PM on the injected local clock.
inline QDateTime FixedLogTime() { return QDateTime(QDate(2009, 12, 11), QTime(15, 4, 5)); }
inline const QString kFixedStamp = QStringLiteral("12/11/2009 03:04:05 PM");

inline void UseFixedLogTime() {
  SetLocalClock([] { return FixedLogTime(); });
}

inline QByteArray BytesOf(const QString& path) {
  QFile file(path);
  // An unreadable file gives the same empty array as an empty one.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace vistrand::test
