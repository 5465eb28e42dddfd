#pragma once

#include <QString>

#include "timesync/TimeZoneInformation.h"

namespace vistrand {

// One element of the time-zone table: a zone key's rule record and texts.
struct UDTTimeZone {
  TimeZoneInformation TZI;
  QString Display;  // begins with the offset in parentheses, such as (GMT-05:00)
  QString Std;      // name of the zone's standard time
  QString Dlt;      // name of the zone's daylight time
  QString MapID;

  bool operator==(const UDTTimeZone&) const = default;
};

}  // namespace vistrand
