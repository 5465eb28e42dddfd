#pragma once

#include <QDateTime>

#include "timesync/RegistryTree.h"

namespace vistrand {

// The registry's zone keys generated from the system's time-zone data with
// ICU: under the Time Zones key one key per Windows zone that ICU knows, each
// with the TZI record of the zone's yearly rules near `near` and its Display,
// Std and Dlt texts (docs/time-zones.md). A zone that can't be made is logged
// and left out.
RegistryTree IcuTimeZoneKeys(const QDateTime& near);

}  // namespace vistrand
