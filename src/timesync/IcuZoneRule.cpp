/*
 * Turns one yearly ICU rule into the fields of a zone record. The time of day is first moved to
 * wall time, and whole days that spill over midnight are split off. The date is then worked out
 * for the given year and shifted by those days. Day-of-month rules keep that date; weekday rules
 * become a week number, taken from the rule itself where possible and otherwise from the date.
 */
#include "timesync/IcuZoneRule.h"

#include <QDate>

namespace vistrand {
namespace {

constexpr std::int64_t kMillisPerDay = 86400000;

// Qt counts Monday as 1 and Sunday as 7; the remainder makes Sunday 0 and keeps the other days.
int SundayBased(const QDate& date) { return date.dayOfWeek() % 7; }

// The rule's date in year (ICU months from 0, weekdays from 1 = Sunday).
QDate RuleDate(const icu::DateTimeRule& rule, int year) {
  const int month = rule.getRuleMonth() + 1;
  const int weekday = rule.getRuleDayOfWeek() - 1;
  const QDate first(year, month, 1);
  switch (rule.getDateRuleType()) {
    case icu::DateTimeRule::DOM:
      return QDate(year, month, rule.getRuleDayOfMonth());
    case icu::DateTimeRule::DOW: {
      const int week = rule.getRuleWeekInMonth();
      // If the 1st is a Wednesday (3), the second Sunday (0) is (0 - 3 + 7) % 7 + 7 = 11 days
      // later, the 12th.
      if (week > 0) return first.addDays((weekday - SundayBased(first) + 7) % 7 + 7 * (week - 1));
      const QDate last(year, month, first.daysInMonth());
      // Negative weeks count back from the month's end: -1 is the last such weekday, -2 the one a
      // week earlier.
      return last.addDays(-((SundayBased(last) - weekday + 7) % 7) - 7 * (-week - 1));
    }
    case icu::DateTimeRule::DOW_GEQ_DOM: {
      const QDate from(year, month, rule.getRuleDayOfMonth());
      return from.addDays((weekday - SundayBased(from) + 7) % 7);
    }
    case icu::DateTimeRule::DOW_LEQ_DOM: {
      const QDate from(year, month, rule.getRuleDayOfMonth());
      return from.addDays(-((SundayBased(from) - weekday + 7) % 7));
    }
  }
  return {};
}

// The week number that expresses the rule in every year, or 0 when none does.
int ExactWeek(const icu::DateTimeRule& rule) {
  const int day = rule.getRuleDayOfMonth();
  const int monthLength =
      QDate(2001, rule.getRuleMonth() + 1, 1).daysInMonth();  // February varies: no "last"
  switch (rule.getDateRuleType()) {
    case icu::DateTimeRule::DOW: {
      const int week = rule.getRuleWeekInMonth();
      if (week >= 1 && week <= 4) return week;
      return week >= 5 || week == -1 ? 5 : 0;
    }
    case icu::DateTimeRule::DOW_GEQ_DOM:
      // Only 1, 8, 15 and 22 start a whole week of the month: "on or after the 8th" is week 2.
      if ((day - 1) % 7 == 0 && day <= 22) return (day - 1) / 7 + 1;
      return rule.getRuleMonth() != 1 && day == monthLength - 6 ? 5 : 0;
    case icu::DateTimeRule::DOW_LEQ_DOM:
      if (day % 7 == 0 && day <= 28) return day / 7;
      return rule.getRuleMonth() != 1 && day == monthLength ? 5 : 0;
    case icu::DateTimeRule::DOM:
      return 0;
  }
  return 0;
}

}  // namespace

SystemTime IcuRuleToSystemTime(const icu::DateTimeRule& rule, int year, std::int32_t rawOffset,
                               std::int32_t savingsBefore) {
  std::int64_t wall = rule.getRuleMillisInDay();
  if (rule.getTimeRuleType() == icu::DateTimeRule::UTC_TIME) wall += rawOffset + savingsBefore;
  if (rule.getTimeRuleType() == icu::DateTimeRule::STANDARD_TIME) wall += savingsBefore;
  // Rounds down, where plain division would round towards zero: -3600000 gives day -1 and 82800000
  // ms, which is 23:00 the day before.
  const std::int64_t dayShift =
      wall >= 0 ? wall / kMillisPerDay : -((-wall + kMillisPerDay - 1) / kMillisPerDay);
  const std::int64_t millis = wall - dayShift * kMillisPerDay;

  SystemTime t;
  t.hour = static_cast<std::int16_t>(millis / 3600000);
  t.minute = static_cast<std::int16_t>(millis / 60000 % 60);
  t.second = static_cast<std::int16_t>(millis / 1000 % 60);
  t.milliseconds = static_cast<std::int16_t>(millis % 1000);

  const QDate date = RuleDate(rule, year).addDays(dayShift);
  t.month = static_cast<std::int16_t>(date.month());
  t.dayOfWeek = static_cast<std::int16_t>(SundayBased(date));
  if (rule.getDateRuleType() == icu::DateTimeRule::DOM) {
    t.year = static_cast<std::int16_t>(date.year());
    t.day = static_cast<std::int16_t>(date.day());
    return t;
  }
  // A shift over midnight can move the weekday into another week, so the rule's own week number
  // holds only without one.
  const int exact = dayShift == 0 ? ExactWeek(rule) : 0;
  if (exact > 0) {
    t.month = static_cast<std::int16_t>(rule.getRuleMonth() + 1);
    t.dayOfWeek = static_cast<std::int16_t>(rule.getRuleDayOfWeek() - 1);
    t.day = static_cast<std::int16_t>(exact);
  } else {
    // A date with no same weekday left in its month is the last, 5; otherwise the 10th gives (10 +
    // 6) / 7 = 2.
    t.day = static_cast<std::int16_t>(date.day() + 7 > date.daysInMonth() ? 5 : (date.day() + 6) / 7);
  }
  return t;
}

}  // namespace vistrand
