#include "foundation/DateTimeText.h"

#include <QLocale>
#include <array>

#include "foundation/FailureTrap.h"

namespace vistrand {

std::optional<QDateTime> ParseDateTimeText(const QString& text) {
  static const std::array<QString, 9> formats = {
      QStringLiteral("M/d/yyyy H:mm:ss"),   QStringLiteral("M/d/yyyy h:mm:ss AP"),
      QStringLiteral("M/d/yyyy h:mm:ss ap"), QStringLiteral("M/d/yyyy-H:mm:ss"),
      QStringLiteral("yyyy/M/d H:mm:ss"),   QStringLiteral("yyyy-MM-dd HH:mm:ss"),
      QStringLiteral("M/d/yyyy H:mm"),      QStringLiteral("M/d/yyyy h:mm AP"),
      QStringLiteral("M/d/yyyy")};
  const QString trimmed = text.trimmed();
  const QLocale c = QLocale::c();
  for (const QString& format : formats) {
    const QDateTime parsed = c.toDateTime(trimmed, format);
    if (parsed.isValid()) return parsed;
  }
  const QDateTime iso = QDateTime::fromString(trimmed, Qt::ISODate);
  if (iso.isValid()) return iso;
  return std::nullopt;
}

QString DateTimeUSFormat(const QDateTime& when) {
  return QLocale::c().toString(when, QStringLiteral("MM/dd/yyyy hh:mm:ss AP"));
}

QString DateTimeUSFormat(const QString& text) {
  return Trap(QStringLiteral("modAllConst, DateTimeUSFormat"), QString(), [&] {
    const auto when = ParseDateTimeText(text);
    if (!when) Raise(QStringLiteral("Type mismatch: not a date-time: ") + text);
    return DateTimeUSFormat(*when);
  });
}

QString DefaultDateTimeText(const QDateTime& when) {
  return QLocale::c().toString(when, QStringLiteral("M/d/yyyy h:mm:ss AP"));
}

QString EventDateTimeText(const QDateTime& when) {
  return QLocale::c().toString(when, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

}  // namespace vistrand
