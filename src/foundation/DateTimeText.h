#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace vistrand {

// Reads a date-time text. Accepted, month before day always:
//   "MM/DD/YYYY HH:mm:ss" (24-hour), "MM/DD/YYYY hh:mm:ss AM/PM", "MM/DD/YYYY",
//   "MM/DD/YYYY-HH:mm:ss" (the DVR's form), "YYYY/MM/DD HH:mm:ss",
//   "YYYY-MM-DD HH:mm:ss" and ISO 8601; one-digit months, days and hours too.
std::optional<QDateTime> ParseDateTimeText(const QString& text);

// The same texts read as a plain wall-clock date-time (a UTC value that stands
// for no zone), so that an hour skipped by daylight saving is still a date-time.
// Use it to reformat a text or to add seconds to it.
std::optional<QDateTime> ParseWallClockText(const QString& text);

// "MM/DD/YYYY hh:mm:ss AM/PM"; a text that is not a date-time is a logged failure and gives "".
QString DateTimeUSFormat(const QString& text);
QString DateTimeUSFormat(const QDateTime& when);
// DateTimeUSFormat(when) appended to bytes, as a log entry's head takes it.
void AppendDateTimeUSFormat(QByteArray& bytes, const QDateTime& when);

// "MM/DD/YYYY HH:mm:ss" on the 24-hour clock, the form of a DVR alert's times.
QString AlertDateTimeText(const QDateTime& when);

// The system's default date-time text, "M/D/YYYY h:mm:ss AM/PM".
QString DefaultDateTimeText(const QDateTime& when);

// "YYYY/MM/DD hh:mm:ss" on the 24-hour clock, the event record's form.
QString EventDateTimeText(const QDateTime& when);

}  // namespace vistrand
