#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include "timesync/UDTTimeZone.h"

namespace vistrand {

// Conversions by the rules of the table's zone records, not by the system's
// own conversion. Date-times here are calendar values: only their date and
// time fields count, and results carry Qt::UTC so that no system rule moves them.

// The date-time value 0, 12/30/1899 00:00:00: the result of a failed conversion.
QDateTime ZeroDate();

// The weekNumber-th dayOfWeek (0 = Sunday) of the month; 5 gives the last one,
// also in a month that has only four. The zero date's day when none matches.
QDate WeekDayToDate(int year, int month, int dayOfWeek, int weekNumber);

// Whether local time d falls strictly inside the zone's daylight saving period
// of d's year; the exact moments of its start and end count as standard time.
bool IsDayLight(const QDateTime& d, const UDTTimeZone& zone);

QDateTime UTCToLocalDate(const QDateTime& utc, const UDTTimeZone& zone);
QDateTime LocalDateToUTC(const QDateTime& local, const UDTTimeZone& zone);

// Replaces d, a local time of the machine's zone (indexLocalMachineTimeZone),
// with the same instant in the target zone (indexToTimeZone; a negative index
// first becomes the machine's). An index outside the table is logged and d is
// left unchanged.
void ConvertOtherTimeZone2(QDateTime& d);

// The workstations' zone choice: when text is numeric, indexToTimeZone becomes
// it as a 16-bit integer and the result is true; other texts change nothing.
// A number beyond 16 bits raises the conversion's Failure for the caller's trap.
bool StoreTargetTimeZoneIndex(const QString& text);

}  // namespace vistrand
