/*
 * Fills the caller's table with seven pairs of rate captions, each PAL rate beside its NTSC
 * counterpart, under Trap.
 */
#include "foundation/RecordRate.h"

#include "foundation/FailureTrap.h"

namespace vistrand {

void GetRecordRate(RecordRateTable& table) {
  Trap(QStringLiteral("modAll, GetRecordRate"), [&] {
    // The new table is built whole before it is assigned, so a failure while building the strings
    // leaves the old rows in place.
    table = {{{QStringLiteral("0.8 ips PAL"), QStringLiteral("1.0 ips NTSC")},
              {QStringLiteral("2.0 ips PAL"), QStringLiteral("2.5 ips NTSC")},
              {QStringLiteral("6.25 ips PAL"), QStringLiteral("7.5 ips NTSC")},
              {QStringLiteral("12.5 ips PAL"), QStringLiteral("15 ips NTSC")},
              {QStringLiteral("25 ips PAL"), QStringLiteral("30 ips NTSC")},
              {QStringLiteral("50 ips PAL"), QStringLiteral("60 ips NTSC")},
              {QStringLiteral("100 ips PAL"), QStringLiteral("120 ips NTSC")}}};
  });
}

}  // namespace vistrand
