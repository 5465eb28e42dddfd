#pragma once

#include <unicode/dtrule.h>

#include <cstdint>

#include "timesync/SystemTime.h"

namespace vistrand {

// A yearly ICU transition rule as the date-time of a zone rule record, in the
// local wall time just before the transition (standard time for the start of
// daylight saving, daylight time for its end). A rule given in UTC or in
// standard time is moved to that wall time first; savingsBefore is the
// daylight saving in force before the transition (0 for the start).
// Weekday rules become yearly rules (year 0, week 5 for the last); a rule
// that no week number expresses exactly (such as "Sunday on or after the
// 2nd") takes the week of its date in `year`. A day-of-month rule keeps its
// day with `year` set, as the record's day-of-month form requires.
SystemTime IcuRuleToSystemTime(const icu::DateTimeRule& rule, int year, std::int32_t rawOffset,
                               std::int32_t savingsBefore);

}  // namespace vistrand
