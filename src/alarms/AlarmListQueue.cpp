#include "alarms/AlarmListQueue.h"

#include <algorithm>
#include <utility>

#include "display/DisplayWindowModule.h"
#include "foundation/FailureTrap.h"
#include "foundation/Trace.h"

namespace vistrand {
namespace {
constexpr int kLevel = 8;
const QString kQueueProcedure = kDisplayWindowModule + QStringLiteral(", QueueAlarmListCommand");
const QString kTimerProcedure = kDisplayWindowModule + QStringLiteral(", TimerAlarmListQueue_Timer");
}  // namespace

AlarmListQueue::AlarmListQueue(AlarmListWindow& window) : window_(window) {
  TimerAlarmListQueue.callOnTimeout([this] { TimerAlarmListQueue_Timer(); });
}

bool AlarmListQueue::QueueAlarmListCommand(std::int16_t iClient, const QString& BeginTime,
                                           const QString& EndTime, const QString& sFilename,
                                           const QString& sCamera) {
  return Trap(kQueueProcedure, false, [&] {
    const QString head =
        ProcedureCall(kDisplayWindowModule, u"QueueAlarmListCommand", window_.QueueWindowID());
    const auto refuse = [&](const QString& reason) {
      LogAlwaysEventFile(
          TraceFields(head + QStringLiteral(" ??? ERROR, request refused, ") + reason)(u"iClient", iClient)(
              u"sCamera", sCamera)(u"BeginTime", BeginTime)(u"EndTime", EndTime)
              .end());
      return false;
    };
    if (BeginTime.isEmpty()) return refuse(QStringLiteral("the begin time is empty"));
    if (ring_.Full()) {
      if (iAlarmListQueueSize * 2 > kSizeLimit)
        return refuse(QStringLiteral("the queue is full at its limit, iAlarmListQueueSize=") +
                      QString::number(iAlarmListQueueSize));
      LogAlwaysEventFile(head + QStringLiteral(" ??? ATTENTION ") +
                         QStringLiteral("The size of \"iAlarmListQueueSize=") +
                         QString::number(iAlarmListQueueSize) + QStringLiteral("\" is double"));
      // Oldest first from slot 0, so that none waits behind the newer ones written above.
      iAlarmListQueueSize = static_cast<std::int16_t>(iAlarmListQueueSize * 2);
      ring_.Grow(iAlarmListQueueSize);
    }
    ring_.Put(AlarmListSlot{iClient, sCamera, BeginTime, EndTime, sFilename, false});
    TimerAlarmListQueue.Wake();
    return true;
  });
}

void AlarmListQueue::TimerAlarmListQueue_Timer() {
  // Nothing waiting: the timer rests, off the shared tick, until a request wakes it (handed on at the
  // tick's next beat, as before), so that ten thousand idle windows cost no call a second.
  if (!ring_.Waiting()) {
    TimerAlarmListQueue.Rest();
    return;
  }
  Trap(kTimerProcedure, [&] {
    if (!window_.VideoRequestGranted()) return;
    for (std::size_t looked = 0; looked < UDTAlarmList.size(); ++looked) {
      if (!ring_.Waiting() || !HandOn()) break;
    }
  });
}

bool AlarmListQueue::HandOn() {
  const std::int16_t index = iAlarmListQueueOut;
  // The request leaves its slot before the grant: a grant that fails costs this request only.
  const AlarmListSlot request = ring_.Take();
  const QString head =
      ProcedureCall(kDisplayWindowModule, u"TimerAlarmListQueue_Timer", window_.QueueWindowID());
  if (request.Withdrawn) {
    Trace(kLevel, [&] {
      return TraceFields(head + QStringLiteral(" the client went away, request taken off"))(u"Index", index)(
                 u"Client", request.Client)(u"Camera", request.Camera)(u"BeginTime", request.BeginTime)
          .end();
    });
    return true;
  }
  Trace(kLevel, [&] {
    return TraceFields(head + QStringLiteral(" Execute GetAlarmList(") + QString::number(index) + u')')(
               u"Camera", request.Camera)(u"BeginTime", request.BeginTime)
        .end();
  });
  const bool granted = Trap(kTimerProcedure, false, [&] {
    window_.GrantAlarmList(index, request);
    return true;
  });
  if (!granted) {
    LogAlwaysEventFile(TraceFields(head + QStringLiteral(" ??? ERROR, the grant failed, request discarded"))(
                           u"Index", index)(u"Client", request.Client)(u"Camera", request.Camera)(
                           u"BeginTime", request.BeginTime)(u"EndTime", request.EndTime)
                           .end());
  }
  return false;
}

int AlarmListQueue::WithdrawClient(std::int16_t iClient) {
  int withdrawn = 0;
  if (!UDTAlarmList.Taken()) return 0;  // nothing was ever queued
  for (AlarmListSlot& slot : UDTAlarmList) {
    if (slot.BeginTime.isEmpty() || slot.Client != iClient || slot.Withdrawn) continue;
    slot.Withdrawn = true;
    ++withdrawn;
  }
  return withdrawn;
}

int AlarmListQueue::WaitingCount() const { return ring_.WaitingCount(); }

}  // namespace vistrand
