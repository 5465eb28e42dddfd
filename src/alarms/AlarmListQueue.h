#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "alarms/AlarmListSlot.h"
#include "alarms/AlarmListWindow.h"
#include "eventloop/SharedTimer.h"
#include "foundation/DeferredSlots.h"
#include "foundation/SlotRing.h"

namespace vistrand {

// A display window's alarm-list requests: they wait in a ring of slots and are
// handed, one at a time and only while nobody holds the DVR's recorded
// material, to the server object's GetAlarmList, which grants them. A full ring
// doubles, up to a limit.
class AlarmListQueue {
 public:
  static constexpr std::int16_t kInitialSize = 100;  // highest slot index at first
  static constexpr std::int16_t kSizeLimit = 1600;   // highest slot index the ring may grow to
  static constexpr int kQueueIntervalMs = 1000;

  explicit AlarmListQueue(AlarmListWindow& window);
  AlarmListQueue(const AlarmListQueue&) = delete;
  AlarmListQueue& operator=(const AlarmListQueue&) = delete;

  // Writes the request into the next slot, doubling a full ring. False, with a
  // main-log line, when it is refused: an empty begin time (it would read as
  // an empty slot and stop the queue), or a full ring at its limit.
  bool QueueAlarmListCommand(std::int16_t iClient, const QString& BeginTime, const QString& EndTime,
                             const QString& sFilename, const QString& sCamera);
  // Hands the oldest request on when the DVR is free. A grant that fails
  // costs its request only (logged); the timer is armed again all the same.
  void TimerAlarmListQueue_Timer();
  // The client went away: its waiting requests are taken off without a grant.
  int WithdrawClient(std::int16_t iClient);

  int WaitingCount() const;

  DeferredSlots<AlarmListSlot> UDTAlarmList{kInitialSize + 1};
  std::int16_t iAlarmListQueueSize = kInitialSize;    // highest slot index
  std::int16_t iAlarmListQueueIn = 0;                 // next slot to write
  std::int16_t iAlarmListQueueOut = 0;                // next slot to hand on
  SharedTimer TimerAlarmListQueue{kQueueIntervalMs};  // every second while the window is loaded

 private:
  // Takes the oldest request off and grants it. True when it was passed over
  // instead (its client went away), so that the next may go in the same look.
  bool HandOn();

  AlarmListWindow& window_;
  SlotRing<decltype(UDTAlarmList)> ring_{UDTAlarmList, iAlarmListQueueIn, iAlarmListQueueOut};
};

}  // namespace vistrand
