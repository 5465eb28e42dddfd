/*
 * Holds clients' video requests in a ring and passes them to the display window from a repeating
 * timer. QueueRetrieveVideoCommand fills a slot; a tick takes requests out once the window reports
 * that video requests are granted, at most one live request per tick. While they are not granted,
 * ticks count down and finally set the grant themselves, so waiting requests aren't held up for
 * good. WithdrawClient only marks slots, and the timer drops the marked requests when their turn
 * comes.
 */
#include "video/RetrieveVideoQueue.h"

#include <algorithm>
#include <utility>

#include "display/DisplayWindowModule.h"
#include "foundation/FailureTrap.h"
#include "foundation/Trace.h"

namespace vistrand {
namespace {
constexpr int kLevel = 8;
// The display window's module and class, as these procedures name themselves.
// The queue writes as the window's own frmDisplayTemplate procedures.
const QString kModule = ProcedureText(kDisplayWindowModule, u"frmDisplayTemplate");
}  // namespace

// The queue keeps a reference to the window, so the window must outlive it.
RetrieveVideoQueue::RetrieveVideoQueue(RetrieveVideoWindow& window) : window_(window) {
  TimerRetrieveVideoQueue.callOnTimeout([this] { TimerRetrieveVideoQueue_Timer(); });
}

bool RetrieveVideoQueue::QueueRetrieveVideoCommand(std::int16_t iClient, std::int16_t iType,
                                                   std::int32_t lCamera, const QString& BeginTime,
                                                   const QString& EndTime, const QString& sFilename) {
  return Trap(ProcedureText(kModule, u"QueueRetrieveVideoCommand", window_.QueueWindowID()), false, [&] {
    const QString head = ProcedureCall(kModule, u"QueueRetrieveVideoCommand", window_.QueueWindowID());
    const auto arguments = [&](const QString& text) {
      return TraceFields(text)(u"iClient", iClient)(u"iType", iType)(u"lCamera", lCamera)(
                 u"BeginTime", BeginTime)(u"EndTime", EndTime)(u"sFilename", sFilename)
          .end();
    };
    Trace(kLevel, [&] { return arguments(head); });
    // WithdrawClient takes an empty BeginTime as the sign of a free slot, so a request without one
    // could never be withdrawn.
    if (BeginTime.isEmpty()) {
      LogAlwaysEventFile(
          arguments(head + QStringLiteral(" ??? ERROR, request refused, the begin time is empty")));
      return false;
    }
    if (ring_.Full()) {
      LogAlwaysEventFile(head + QStringLiteral(" ??? ERROR, OVERFLOW, iVideoQueueIndex=") +
                         QString::number(iVideoQueueIndex) + QStringLiteral(", iVideoQueueSize=") +
                         QString::number(iVideoQueueSize));
      return false;  // the waiting request keeps its slot
    }
    ring_.Put(RetrieveVideoSlot{iType, iClient, lCamera, BeginTime, EndTime, sFilename, false});
    return true;
  });
}

void RetrieveVideoQueue::TimerRetrieveVideoQueue_Timer() {
  // Every two seconds on every DVR, mostly granted with nothing waiting: no procedure text is made then.
  if (window_.VideoRequestGranted() && !ring_.Waiting()) {
    // Each granted tick restores the full count, so a later wait for the grant starts from the
    // beginning.
    iCounterVideoRequestGranted = kGrantChecks;
    if (!window_.RetrieveVideoTimerRearms()) TimerRetrieveVideoQueue.stop();
    return;
  }
  Trap(ProcedureText(kModule, u"TimerRetrieveVideoQueue_Timer", window_.QueueWindowID()), [&] {
    if (window_.VideoRequestGranted()) {
      iCounterVideoRequestGranted = kGrantChecks;
      // HandOn returns true only for a withdrawn request, so one tick clears a run of those and
      // then deals with one more: with two withdrawn requests ahead of a live one, the live one
      // still goes out in this tick. The slot count bounds the loop.
      for (std::size_t looked = 0; looked < UDTRetrieveVideo.size(); ++looked) {
        if (!ring_.Waiting() || !HandOn()) break;
      }
      return;
    }
    --iCounterVideoRequestGranted;
    // With kGrantChecks at 3, for example, the third ungranted tick in a row sets the grant.
    // Nothing is handed on in that tick; the next one does it.
    if (iCounterVideoRequestGranted <= 0) {
      iCounterVideoRequestGranted = kGrantChecks;
      window_.SetVideoRequestGranted(true);
    }
    Trace(kLevel, [&] {
      const RetrieveVideoSlot& next = ring_.ToRead();
      return TraceFields(ProcedureCall(kModule, u"TimerRetrieveVideoQueue_Timer", window_.QueueWindowID()) +
                         QStringLiteral(" @@@"))(u"blnVideoRequestGranted", window_.VideoRequestGranted())(
                 u"iCounterVideoRequestGranted", iCounterVideoRequestGranted)(
                 QStringLiteral("UDTRetrieveVideo(") + QString::number(iVideoQueueIndexOut) +
                     QStringLiteral(").BeginTime"),
                 next.BeginTime)(u"Type", next.Type)
          .end();
    });
  });
  // Stands outside the trap, so the timer is also stopped after a tick that failed.
  if (!window_.RetrieveVideoTimerRearms()) TimerRetrieveVideoQueue.stop();
}

// Takes the next request out of the ring and carries it out. True means that it was withdrawn and
// the caller may look at the next one at once; false ends the tick, also after an unknown type or
// a failed grant. The caller must have checked that a request is waiting.
bool RetrieveVideoQueue::HandOn() {
  // Saved before Take, so that the window and the log get the index of the slot this request came
  // from.
  const std::int16_t index = iVideoQueueIndexOut;
  // The request leaves its slot before the grant: a grant that fails costs this request only.
  const RetrieveVideoSlot request = ring_.Take();
  const QString head = ProcedureCall(kModule, u"TimerRetrieveVideoQueue_Timer", window_.QueueWindowID());
  const auto described = [&](const QString& text) {
    return TraceFields(text)(u"Index", index)(u"Type", request.Type)(u"Client", request.Client)(
               u"lCamera", request.lCamera)(u"BeginTime", request.BeginTime)(u"EndTime", request.EndTime)
        .end();
  };
  const bool recordedVideo = request.Type == kTypeRecordedVideo;
  // Withdrawal is tested along with the type, before the window is called, so no grant is made for
  // a client that has gone.
  if (request.Withdrawn || (!recordedVideo && request.Type != kTypeVideoList)) {
    Trace(kLevel, [&] {
      return described(head + (request.Withdrawn ? QStringLiteral(" the client went away, request taken off")
                                                 : QStringLiteral(" unknown type, request taken off")));
    });
    return request.Withdrawn;
  }
  Trace(kLevel, [&] {
    return described(head + (recordedVideo ? QStringLiteral(" Execute GetVideoRecorded")
                                           : QStringLiteral(" Execute GetVideoList")));
  });
  // A trap of its own turns a failed grant into false, so the log line below can still describe
  // the lost request. Without it the failure would leave HandOn before that line.
  const bool granted =
      Trap(ProcedureText(kModule, u"TimerRetrieveVideoQueue_Timer", window_.QueueWindowID()), false, [&] {
        if (recordedVideo)
          window_.GrantRecordedVideo(index, request);
        else
          window_.GrantVideoList(index, request);
        return true;
      });
  if (!granted)
    LogAlwaysEventFile(described(head + QStringLiteral(" ??? ERROR, the grant failed, request discarded")));
  return false;
}

// Restarts the countdown and lets the ring move its waiting requests to the start, so they survive
// the reset. The window's grant flag is not touched.
void RetrieveVideoQueue::ResetParameters() {
  iCounterVideoRequestGranted = kGrantChecks;
  ring_.MoveWaitingToStart();
}

// Marks the client's waiting requests and returns how many were newly marked; a second call
// straight after the first returns 0.
int RetrieveVideoQueue::WithdrawClient(std::int16_t iClient) {
  int withdrawn = 0;
  if (!UDTRetrieveVideo.Taken()) return 0;  // nothing was ever queued
  for (RetrieveVideoSlot& slot : UDTRetrieveVideo) {
    if (slot.BeginTime.isEmpty() || slot.Client != iClient || slot.Withdrawn) continue;
    // The slot is only marked, not emptied, so the order of the other requests stays as it was;
    // HandOn discards it later without a grant.
    slot.Withdrawn = true;
    ++withdrawn;
  }
  return withdrawn;
}

int RetrieveVideoQueue::WaitingCount() const { return ring_.WaitingCount(); }

}  // namespace vistrand
