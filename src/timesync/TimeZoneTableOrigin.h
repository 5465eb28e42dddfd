#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include "timesync/TimeZoneSourceSettings.h"

namespace vistrand {

// What a built time-zone table was made from. Every server object's start
// asks for the table; while its origin is unchanged the table built before is
// the one a new build would give, so it is kept instead of built again (a
// build takes milliseconds, and a thousand DVRs start one after another).
// The day is part of it because the generated zones take the rules in force
// near today; the export file's size and time of change because an operator
// may replace it.
struct TimeZoneTableOrigin {
  TimeZoneSourceKind kind = TimeZoneSourceKind::Icu;
  QString registryExportPath;
  qint64 exportSize = -1;
  QDateTime exportModified;
  QString systemZone;
  QDate localDay;

  friend bool operator==(const TimeZoneTableOrigin&, const TimeZoneTableOrigin&) = default;
};

// The origin a table built now from these settings would have.
TimeZoneTableOrigin CurrentTableOrigin(const TimeZoneSourceSettings& settings);

}  // namespace vistrand
