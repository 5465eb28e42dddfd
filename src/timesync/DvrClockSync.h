#pragma once

#include <QVariant>
#include <cstdint>

#include "timesync/DvrClockOwner.h"

namespace vistrand {

// Works out what a DVR's clock should read, from the machine's clock and the
// DVR's zone in the table, and records it in the logs. Nothing is sent to the
// DVR. The server object's TimeSync, TimeSyncTrigger, UpdateTimeSyncParameters
// and SynchronizeDVRClockPeriod forward here.
class DvrClockSync {
 public:
  explicit DvrClockSync(DvrClockOwner& owner) : owner_(owner) {}

  bool TimeSync();
  QVariant TimeSyncTrigger();  // an empty value
  // The arguments are only logged; the window keeps the settings Initialize gave it.
  void UpdateTimeSyncParameters(std::int16_t iTimeSyncInterval, bool blnTimeSyncEnabled);
  void SynchronizeDVRClockPeriod();

 private:
  DvrClockOwner& owner_;
};

}  // namespace vistrand
