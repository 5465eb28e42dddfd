// Stand-ins for the recorded-material queues until they are built: every
// request is accepted and nothing is queued.
#include "dvr/frmDisplayTemplate.h"

namespace vistrand {

bool frmDisplayTemplate::QueueRetrieveVideoCommand(std::int16_t, std::int16_t, std::int32_t, const QString&,
                                                   const QString&, const QString&) {
  return true;
}

bool frmDisplayTemplate::QueueAlarmListCommand(std::int16_t, const QString&, const QString&, const QString&,
                                               const QString&) {
  return true;
}

}  // namespace vistrand
