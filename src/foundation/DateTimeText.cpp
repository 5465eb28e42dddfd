#include "foundation/DateTimeText.h"

#include <QLocale>
#include <array>

#include "foundation/FailureTrap.h"

namespace vistrand {
namespace {

const std::array<QString, 9>& DateTimeFormats() {
  static const std::array<QString, 9> formats = {QStringLiteral("M/d/yyyy H:mm:ss"),
                                                 QStringLiteral("M/d/yyyy h:mm:ss AP"),
                                                 QStringLiteral("M/d/yyyy h:mm:ss ap"),
                                                 QStringLiteral("M/d/yyyy-H:mm:ss"),
                                                 QStringLiteral("yyyy/M/d H:mm:ss"),
                                                 QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                                 QStringLiteral("M/d/yyyy H:mm"),
                                                 QStringLiteral("M/d/yyyy h:mm AP"),
                                                 QStringLiteral("M/d/yyyy")};
  return formats;
}

}  // namespace

std::optional<QDateTime> ParseDateTimeText(const QString& text) {
  const QString trimmed = text.trimmed();
  const QLocale c = QLocale::c();
  for (const QString& format : DateTimeFormats()) {
    const QDateTime parsed = c.toDateTime(trimmed, format);
    if (parsed.isValid()) return parsed;
  }
  const QDateTime iso = QDateTime::fromString(trimmed, Qt::ISODate);
  if (iso.isValid()) return iso;
  return std::nullopt;
}

std::optional<QDateTime> ParseWallClockText(const QString& text) {
  // Read as UTC, which has no daylight-saving gap that would reject the text.
  const QString trimmed = text.trimmed();
  const QLocale c = QLocale::c();
  const QString asUtc = trimmed + QStringLiteral(" UTC");
  for (const QString& format : DateTimeFormats()) {
    const QDateTime parsed = c.toDateTime(asUtc, format + QStringLiteral(" t"));
    if (parsed.isValid()) return parsed;
  }
  QDateTime iso = QDateTime::fromString(trimmed + u'Z', Qt::ISODate);
  if (!iso.isValid()) iso = QDateTime::fromString(trimmed, Qt::ISODate);  // carries its own offset
  if (iso.isValid()) return QDateTime(iso.date(), iso.time(), Qt::UTC);
  return std::nullopt;
}

QString DateTimeUSFormat(const QDateTime& when) {
  return QLocale::c().toString(when, QStringLiteral("MM/dd/yyyy hh:mm:ss AP"));
}

QString DateTimeUSFormat(const QString& text) {
  return Trap(QStringLiteral("modAllConst, DateTimeUSFormat"), QString(), [&] {
    const auto when = ParseWallClockText(text);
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
