#pragma once

#include <QString>

namespace vistrand {

// The system's own zone as a zone ID such as "America/New_York": from TZ when
// it is set (an ID, ":" and an ID, or the path of a zone file; an empty TZ is
// UTC), else from the target of /etc/localtime, else from /etc/timezone.
// Empty when none of them names a zone.
QString SystemTimeZoneId();

// The Windows zone ID (the registry key name) of a zone ID; empty when ICU knows none.
QString WindowsZoneId(const QString& zoneId);

}  // namespace vistrand
