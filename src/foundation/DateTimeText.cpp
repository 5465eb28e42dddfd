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

// Up to `most` digits at text[at...], at least one; -1 when there are none.
int DigitsAt(QStringView text, qsizetype& at, int most) {
  int value = 0;
  int read = 0;
  for (; read < most && at < text.size() && text[at].isDigit() && text[at].unicode() < 128; ++read, ++at)
    value = value * 10 + (text[at].unicode() - u'0');
  return read == 0 ? -1 : value;
}

bool SeparatorAt(QStringView text, qsizetype& at, char16_t separator) {
  if (at >= text.size() || text[at] != separator) return false;
  ++at;
  return true;
}

// "M/d/yyyy H:mm:ss" and "M/d/yyyy-H:mm:ss", the forms every DVR report
// carries, read without the general parser (which asks the time-zone
// database for each format it tries); nullopt for any other text.
std::optional<QDateTime> ParseUsWallClock(QStringView text) {
  qsizetype at = 0;
  const int month = DigitsAt(text, at, 2);
  if (month < 0 || !SeparatorAt(text, at, u'/')) return std::nullopt;
  const int day = DigitsAt(text, at, 2);
  if (day < 0 || !SeparatorAt(text, at, u'/')) return std::nullopt;
  const qsizetype yearAt = at;
  const int year = DigitsAt(text, at, 4);
  if (year < 0 || at - yearAt != 4) return std::nullopt;
  if (!SeparatorAt(text, at, u' ') && !SeparatorAt(text, at, u'-')) return std::nullopt;
  const int hour = DigitsAt(text, at, 2);
  if (hour < 0 || !SeparatorAt(text, at, u':')) return std::nullopt;
  const qsizetype minuteAt = at;
  const int minute = DigitsAt(text, at, 2);
  if (minute < 0 || at - minuteAt != 2 || !SeparatorAt(text, at, u':')) return std::nullopt;
  const qsizetype secondAt = at;
  const int second = DigitsAt(text, at, 2);
  if (second < 0 || at - secondAt != 2 || at != text.size()) return std::nullopt;
  const QDate date(year, month, day);
  const QTime time(hour, minute, second);
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  return QDateTime(date, time, Qt::UTC);
}

// The fields of a date-time as its own clock shows them; none for an invalid
// one or a year outside 1 to 9999, which the general formatter writes.
struct WallClockFields {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

std::optional<WallClockFields> FieldsOf(const QDateTime& when) {
  if (!when.isValid()) return std::nullopt;
  const QDate date = when.date();
  const QTime time = when.time();
  WallClockFields fields{date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
  if (fields.year < 1 || fields.year > 9999) return std::nullopt;
  return fields;
}

int TwelveHour(int hour) { return hour % 12 == 0 ? 12 : hour % 12; }

const QString kUSFormat = QStringLiteral("MM/dd/yyyy hh:mm:ss AP");

// A date-time text written field by field into one buffer, without the
// general formatter's parse of the format for every text.
class FieldText {
 public:
  FieldText& Digits(int value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10) buffer_[size_ + i] = char16_t(u'0' + value % 10);
    size_ += width;
    return *this;
  }
  FieldText& Number(int value) { return Digits(value, value >= 10 ? 2 : 1); }  // below 100 here
  FieldText& Char(char16_t c) {
    buffer_[size_++] = c;
    return *this;
  }
  FieldText& AmPm(int hour) { return Char(hour < 12 ? u'A' : u'P').Char(u'M'); }
  // "MM/DD/YYYY", or "M/D/YYYY" unpadded.
  FieldText& MonthDayYear(const WallClockFields& f, bool padded) {
    Field(f.month, padded).Char(u'/');
    return Field(f.day, padded).Char(u'/').Digits(f.year, 4);
  }
  FieldText& YearMonthDay(const WallClockFields& f) {
    return Digits(f.year, 4).Char(u'/').Digits(f.month, 2).Char(u'/').Digits(f.day, 2);
  }
  FieldText& Time24(const WallClockFields& f) {
    return Digits(f.hour, 2).Char(u':').Digits(f.minute, 2).Char(u':').Digits(f.second, 2);
  }
  // "hh:mm:ss AM", or "h:mm:ss AM" unpadded.
  FieldText& Time12(const WallClockFields& f, bool padded) {
    Field(TwelveHour(f.hour), padded).Char(u':').Digits(f.minute, 2).Char(u':').Digits(f.second, 2);
    return Char(u' ').AmPm(f.hour);
  }
  QString Take() const { return QString(reinterpret_cast<const QChar*>(buffer_.data()), size_); }
  void AppendTo(QByteArray& bytes) const {  // every character is ASCII
    for (qsizetype i = 0; i < size_; ++i) bytes.append(char(buffer_[i]));
  }

 private:
  FieldText& Field(int value, bool padded) { return padded ? Digits(value, 2) : Number(value); }

  std::array<char16_t, 24> buffer_{};
  qsizetype size_ = 0;
};

void ComposeUSFormat(FieldText& text, const WallClockFields& f) {
  text.MonthDayYear(f, true).Char(u' ').Time12(f, true);
}

// The text compose writes of when's fields; Qt's formatter with the same format when FieldsOf takes none.
template <typename Compose>
QString Formatted(const QDateTime& when, const QString& format, Compose&& compose) {
  const std::optional<WallClockFields> fields = FieldsOf(when);
  if (!fields) return QLocale::c().toString(when, format);
  FieldText text;
  compose(text, *fields);
  return text.Take();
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
  if (const auto usual = ParseUsWallClock(trimmed)) return usual;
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

QString DateTimeUSFormat(const QDateTime& when) { return Formatted(when, kUSFormat, ComposeUSFormat); }

QString AlertDateTimeText(const QDateTime& when) {
  return Formatted(
      when, QStringLiteral("MM/dd/yyyy HH:mm:ss"),
      [](FieldText& text, const WallClockFields& f) { text.MonthDayYear(f, true).Char(u' ').Time24(f); });
}

void AppendDateTimeUSFormat(QByteArray& bytes, const QDateTime& when) {
  const std::optional<WallClockFields> fields = FieldsOf(when);
  if (!fields) {
    bytes += QLocale::c().toString(when, kUSFormat).toUtf8();
    return;
  }
  FieldText text;
  ComposeUSFormat(text, *fields);
  text.AppendTo(bytes);
}

QString DateTimeUSFormat(const QString& text) {
  return Trap(QStringLiteral("modAllConst, DateTimeUSFormat"), QString(), [&] {
    const auto when = ParseWallClockText(text);
    if (!when) Raise(QStringLiteral("Type mismatch: not a date-time: ") + text);
    return DateTimeUSFormat(*when);
  });
}

QString DefaultDateTimeText(const QDateTime& when) {
  return Formatted(when, QStringLiteral("M/d/yyyy h:mm:ss AP"),
                   [](FieldText& text, const WallClockFields& f) {
                     text.MonthDayYear(f, false).Char(u' ').Time12(f, false);
                   });
}

QString EventDateTimeText(const QDateTime& when) {
  return Formatted(
      when, QStringLiteral("yyyy/MM/dd HH:mm:ss"),
      [](FieldText& text, const WallClockFields& f) { text.YearMonthDay(f).Char(u' ').Time24(f); });
}

}  // namespace vistrand
