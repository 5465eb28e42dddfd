#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "eventloop/SharedTimer.h"
#include "foundation/DeferredSlots.h"
#include "foundation/SlotRing.h"
#include "video/RetrieveVideoSlot.h"
#include "video/RetrieveVideoWindow.h"

namespace vistrand {

// A display window's requests for recorded video and video lists: they wait in
// a ring of slots and are handed, one at a time and only while nobody holds the
// DVR's recorded material, to the server object's grants. The same timer ends
// a hold that nobody ends: after 150 checks (five minutes) the DVR is free again.
class RetrieveVideoQueue {
 public:
  static constexpr std::int16_t iVideoQueueSize = 300;  // highest slot index
  static constexpr std::int16_t kGrantChecks = 150;
  static constexpr int kQueueIntervalMs = 2000;
  static constexpr std::int16_t kTypeRecordedVideo = 33;
  static constexpr std::int16_t kTypeVideoList = 50;

  explicit RetrieveVideoQueue(RetrieveVideoWindow& window);
  RetrieveVideoQueue(const RetrieveVideoQueue&) = delete;
  RetrieveVideoQueue& operator=(const RetrieveVideoQueue&) = delete;

  // Writes the request into the next slot. False, with a main-log line, when
  // it is refused: an empty begin time (it would read as a free slot and stop
  // the queue), or no free slot (a waiting request is never overwritten).
  bool QueueRetrieveVideoCommand(std::int16_t iClient, std::int16_t iType, std::int32_t lCamera,
                                 const QString& BeginTime, const QString& EndTime, const QString& sFilename);
  // While the DVR is free hands the oldest request on; while it is held counts
  // down to the release. A grant that fails costs its request only (logged).
  void TimerRetrieveVideoQueue_Timer();
  // The window's reset: the DVR is free. The waiting requests move to the
  // start of the ring in their order, so the reader begins again at slot 0.
  void ResetParameters();
  // The client went away: its waiting requests are taken off without a grant.
  int WithdrawClient(std::int16_t iClient);

  int WaitingCount() const;

  DeferredSlots<RetrieveVideoSlot> UDTRetrieveVideo{iVideoQueueSize + 1};
  std::int16_t iVideoQueueIndex = 0;                        // next slot to write
  std::int16_t iVideoQueueIndexOut = 0;                     // next slot to hand on
  std::int16_t iCounterVideoRequestGranted = kGrantChecks;  // checks left before a hold is released
  SharedTimer TimerRetrieveVideoQueue{kQueueIntervalMs};    // every two seconds while the window is loaded

 private:
  // Takes the oldest request off and grants it (an unknown type gets none).
  // True when it was passed over instead (its client went away), so that the
  // next may go in the same look.
  bool HandOn();

  RetrieveVideoWindow& window_;
  SlotRing<decltype(UDTRetrieveVideo)> ring_{UDTRetrieveVideo, iVideoQueueIndex, iVideoQueueIndexOut};
};

}  // namespace vistrand
