/*
 * Converts calendar date-times between UTC and a zone's local time: it works out when the zone's
 * daylight saving starts and ends in the year at hand, then adds or subtracts the matching bias in
 * minutes. One zone's time reaches another zone by way of UTC. ConvertOtherTimeZone2 takes both
 * zones from the shared TimeZones() state, so the table must be built first. The conversions run
 * inside Trap, so a failure ends in a fallback value or an unchanged argument.
 */
#include "timesync/TimeZoneConversion.h"

#include "foundation/FailureTrap.h"
#include "foundation/NumberText.h"
#include "timesync/TimeZoneState.h"

namespace vistrand {
namespace {

const QString kModule = QStringLiteral("modTimeZone, ");

QDateTime Calendar(const QDate& date, const QTime& time = QTime(0, 0)) {
  return QDateTime(date, time, Qt::UTC);
}

// Takes over the date and time fields and drops d's own time spec, so a value marked as local time
// isn't shifted. An invalid value raises.
QDateTime Calendar(const QDateTime& d) {
  if (!d.isValid()) Raise(QStringLiteral("Type mismatch: not a date-time"));
  return Calendar(d.date(), d.time());
}

// The date of day d of month m of year y, days and months beyond their range carried over.
QDate DateSerial(int y, int m, int d) {
  const QDate first(y, 1, 1);
  if (!first.isValid()) Raise(QStringLiteral("Invalid procedure call: year ") + QString::number(y));
  return first.addMonths(m - 1).addDays(d - 1);
}

// The moment in year a daylight-saving start or end rule names.
QDateTime TransitionMoment(const SystemTime& rule, int year) {
  // A zero rule.year makes rule.day a week number: month 3, dayOfWeek 0, day 2 gives March 10 in
  // 2024. Otherwise rule.day is a day of the month, and the date is still built in the year asked
  // for.
  const QDate date = rule.year != 0 ? DateSerial(year, rule.month, rule.day)
                                    : WeekDayToDate(year, rule.month, rule.dayOfWeek, rule.day);
  return Calendar(date).addSecs(rule.hour * 3600 + rule.minute * 60 + rule.second);
}

QDateTime PlusMinutes(const QDateTime& d, qint64 minutes) { return d.addSecs(minutes * 60); }

}  // namespace

QDateTime ZeroDate() { return Calendar(QDate(1899, 12, 30)); }

QDate WeekDayToDate(int year, int month, int dayOfWeek, int weekNumber) {
  return Trap(kModule + QStringLiteral("WeekDayToDate"), ZeroDate().date(), [&] {
    QDate found = ZeroDate().date();
    int count = 0;
    for (int day = 1; day <= 31; ++day) {
      const QDate date(year, month, day);
      if (!date.isValid()) break;  // past the end of the month
      // Qt counts Monday as 1 to Sunday as 7; the remainder turns Sunday into 0 and leaves the
      // other days.
      if (date.dayOfWeek() % 7 != dayOfWeek) continue;
      // Each match is kept, so week 5 in a month with four matches ends with the fourth.
      found = date;
      if (++count == weekNumber) break;
    }
    return found;
  });
}

bool IsDayLight(const QDateTime& d, const UDTTimeZone& zone) {
  return Trap(kModule + QStringLiteral("IsDayLight"), false, [&] {
    const QDateTime local = Calendar(d);
    const int year = local.date().year();
    const QDateTime start = TransitionMoment(zone.TZI.DaylightDate, year);
    const QDateTime end = TransitionMoment(zone.TZI.StandardDate, year);
    // A zone without daylight saving has month 0 in both rules; both moments then fall on the zero
    // date and are equal.
    if (start == end) return false;
    if (start < end) return start < local && local < end;
    return local < end || local > start;  // daylight saving spans the turn of the year
  });
}

QDateTime UTCToLocalDate(const QDateTime& utc, const UDTTimeZone& zone) {
  return Trap(kModule + QStringLiteral("UTCToLocalDate"), ZeroDate(), [&] {
    const QDateTime time = Calendar(utc);
    // With Bias 300 and DaylightBias -60, 12:00 UTC reads 08:00 as daylight time and 07:00 as
    // standard time.
    const QDateTime daylight = PlusMinutes(time, -(qint64(zone.TZI.Bias) + zone.TZI.DaylightBias));
    const QDateTime standard = PlusMinutes(time, -qint64(zone.TZI.Bias));
    // In the hour that the start of daylight saving skips, the daylight reading lies past the start
    // while the standard reading has not reached it: the instant is still standard time.
    const QDateTime start = TransitionMoment(zone.TZI.DaylightDate, daylight.date().year());
    // With those biases and a start at 02:00, 06:30 UTC reads 02:30 or 01:30, so it is skipped and
    // stays 01:30; at 07:30 UTC the standard reading 02:30 is past the start, and 03:30 holds.
    const bool skipped = start < daylight && standard <= start;
    return IsDayLight(daylight, zone) && !skipped ? daylight : standard;
  });
}

QDateTime LocalDateToUTC(const QDateTime& local, const UDTTimeZone& zone) {
  return Trap(kModule + QStringLiteral("LocalDateToUTC"), ZeroDate(), [&] {
    const QDateTime time = Calendar(local);
    // A local time in the hour that repeats when daylight saving ends is ambiguous; it lies before
    // the end moment and so counts as daylight time.
    const qint64 bias =
        IsDayLight(time, zone) ? qint64(zone.TZI.Bias) + zone.TZI.DaylightBias : zone.TZI.Bias;
    return PlusMinutes(time, bias);
  });
}

void ConvertOtherTimeZone2(QDateTime& d) {
  Trap(kModule + QStringLiteral("ConvertOtherTimeZone2"), [&] {
    auto& state = TimeZones();
    // The replacement is written to the shared state, so later calls see the machine's index too.
    if (state.indexToTimeZone < 0) state.indexToTimeZone = state.indexLocalMachineTimeZone;
    const auto element = [&](std::int16_t index) -> const UDTTimeZone& {
      if (index < 0 || static_cast<std::size_t>(index) >= state.TimeZoneList.size()) {
        Raise(QStringLiteral("Subscript out of range: zone ") + QString::number(index) +
              QStringLiteral(" of ") + QString::number(state.TimeZoneList.size()));
      }
      return state.TimeZoneList[static_cast<std::size_t>(index)];
    };
    const UDTTimeZone& machine = element(state.indexLocalMachineTimeZone);
    const UDTTimeZone& target = element(state.indexToTimeZone);
    // An invalid d raises here and leaves d alone; inside LocalDateToUTC the same failure would
    // become the zero date and overwrite d.
    const QDateTime local = Calendar(d);
    d = UTCToLocalDate(LocalDateToUTC(local, machine), target);
  });
}

bool StoreTargetTimeZoneIndex(const QString& text) {
  if (!IsNumeric(text)) return false;
  // The index isn't compared with the table here; ConvertOtherTimeZone2 does that when it uses it.
  TimeZones().indexToTimeZone = ToInteger16(text);
  return true;
}

}  // namespace vistrand
