#include "alarms/GenerateAlarmQueue.h"

#include "display/DisplayWindowModule.h"
#include "foundation/Clock.h"
#include "foundation/DateTimeText.h"
#include "foundation/FailureTrap.h"
#include "foundation/TextUtilities.h"
#include "foundation/Trace.h"
#include "hostdb/outbox/AlarmRow.h"
#include "hostdb/outbox/AlarmRowGroup.h"
#include "wsprotocol/DvrEventRecord.h"

namespace vistrand {
namespace {
constexpr int kLevel = 8;
const QString kTimerProcedure =
    kDisplayWindowModule + QStringLiteral(", frmDisplayTemplate, TimerGenerateAlarmQueue_Timer");
}  // namespace

GenerateAlarmQueue::GenerateAlarmQueue(GenerateAlarmWindow& window) : window_(window) {
  TimerGenerateAlarmQueue.callOnTimeout([this] { TimerGenerateAlarmQueue_Timer(); });
  TimerAlarmDuration.setSingleShot(true);
  QObject::connect(&TimerAlarmDuration, &QTimer::timeout, &TimerAlarmDuration,
                   [this] { TimerAlarmDuration_Timer(); });
}

QString GenerateAlarmQueue::SlotText(std::int16_t index) const {
  const GenerateAlarmSlot& slot = UDTGenerateAlarm.at(static_cast<std::size_t>(index));
  return QStringLiteral("UDTGenerateAlarm(") + QString::number(index) + QStringLiteral(")=") +
         QString::number(slot.Client) + QStringLiteral(", ") + QString::number(slot.Camera) +
         QStringLiteral(", ") + QString::number(slot.Duration);
}

int GenerateAlarmQueue::WaitingCount() const { return ring_.WaitingCount(); }

// ---------------------------------------------------------------- queueing

void GenerateAlarmQueue::RefuseCommand(const QString& reason, std::int16_t iClient, std::int16_t iCamera,
                                       std::int16_t iDuration) {
  const QString line =
      TraceFields(ProcedureCall(kDisplayWindowModule, u"QueueGenerateAlarmCommand", window_.AlarmDvr().ID) +
                  QStringLiteral(" ??? ERROR, ") + reason + QStringLiteral(", the alarm is refused"))(
          u"iClient", iClient)(u"iCamera", iCamera)(u"iDuration", iDuration)
          .end();
  // A client repeating a refused request cannot fill the main log: the same
  // refusal is written once, then counted until the queue timer's summary.
  if (refusals_.Note(line, MonotonicMilliseconds()).write) LogAlwaysEventFile(line);
  TimerGenerateAlarmQueue.Wake();  // its summary is the timer's
}

void GenerateAlarmQueue::WriteDueRefusalSummaries() {
  for (const RepeatLimiter::Summary& due : refusals_.TakeDue(MonotonicMilliseconds()))
    LogAlwaysEventFile(
        ProcedureCall(kDisplayWindowModule, u"QueueGenerateAlarmCommand", window_.AlarmDvr().ID) +
        QStringLiteral(" ??? ERROR, ") + QString::number(due.heldBack) +
        QStringLiteral(" more refusals like this in the last minute: ") + due.key);
}

bool GenerateAlarmQueue::QueueGenerateAlarmCommand(std::int16_t iClient, std::int16_t iCamera,
                                                   std::int16_t iDuration, const QString& sCameraName,
                                                   const QString& sUserName, const QString& sWorkstationName,
                                                   const QString& sDVR_AlarmVideoID,
                                                   const QString& sDVR_AlarmVideo2ID) {
  return Trap(
      kDisplayWindowModule + QStringLiteral(", frmDisplayTemplate, QueueGenerateAlarmCommand"), false, [&] {
        Trace(kLevel, [&] {
          return TraceFields(ProcedureCall(kDisplayWindowModule, u"QueueGenerateAlarmCommand",
                                           window_.AlarmDvr().ID) +
                             QStringLiteral(" BEGIN"))(u"iClient", iClient)(u"iCamera", iCamera)(u"iDuration",
                                                                                                 iDuration)
              .end();
        });
        // A zero-length alarm could never be timed, and an alarm for
        // a DVR that is not there would be reported as recorded.
        if (iDuration <= 0) {
          RefuseCommand(QStringLiteral("the duration is not a positive number of seconds"), iClient, iCamera,
                        iDuration);
          return false;
        }
        if (!window_.DvrConnected()) {
          RefuseCommand(QStringLiteral("the DVR is not connected"), iClient, iCamera, iDuration);
          return false;
        }
        if (ring_.Full()) {
          RefuseCommand(QStringLiteral("the generate-alarm queue is full, ") +
                            QString::number(WaitingCount()) + QStringLiteral(" alarms wait"),
                        iClient, iCamera, iDuration);
          return false;
        }
        if (iCamera >= INT16_MAX) Raise(QStringLiteral("Overflow"));
        const std::int16_t index = iGenerateAlarmQueueIn;
        ring_.Put(GenerateAlarmSlot{iClient, static_cast<std::int16_t>(iCamera + 1), iDuration, sCameraName,
                                    sUserName, sWorkstationName, sDVR_AlarmVideoID, sDVR_AlarmVideo2ID});
        TimerGenerateAlarmQueue.Wake();
        Trace(kLevel, [&] {
          return ProcedureCall(kDisplayWindowModule, u"QueueGenerateAlarmCommand", window_.AlarmDvr().ID) +
                 u' ' + SlotText(index) + u';';
        });
        return true;
      });
}

void GenerateAlarmQueue::TimerGenerateAlarmQueue_Timer() {
  WriteDueRefusalSummaries();
  // Every second on every DVR: a queue with nothing to start sets no trap.
  const bool idle = !blnGenerateAlarmReady || !ring_.Waiting();
  const bool ran = idle || Trap(kTimerProcedure, false, [&] {
                     RunNextSlot();
                     return true;
                   });
  // One bad slot must not stop the queue: it is dropped and the timer runs on.
  if (!ran && ring_.Waiting()) {
    LogAlwaysEventFile(
        ProcedureCall(kDisplayWindowModule, u"TimerGenerateAlarmQueue_Timer", window_.AlarmDvr().ID) +
        QStringLiteral(" ??? ERROR, the failing slot is discarded, ") + SlotText(iGenerateAlarmQueueOut) +
        QStringLiteral(", CameraName=") + ring_.ToRead().CameraName + u';');
    ring_.Skip();
  }
  // The timer runs on from the window's load until its closing begins. With nothing waiting and no
  // refusal to sum up it rests, off the shared tick, until a request or a refusal wakes it: the
  // request is started at the tick's next beat, as before.
  if (window_.ClosingBegun()) {
    TimerGenerateAlarmQueue.stop();
    return;
  }
  TimerGenerateAlarmQueue.start();
  if (!ring_.Waiting() && refusals_.Empty()) TimerGenerateAlarmQueue.Rest();
}

void GenerateAlarmQueue::RunNextSlot() {
  if (!blnGenerateAlarmReady || !ring_.Waiting()) return;
  const GenerateAlarmSlot& slot = ring_.ToRead();
  Trace(kLevel, [&] {
    return ProcedureCall(kDisplayWindowModule, u"TimerGenerateAlarmQueue_Timer", window_.AlarmDvr().ID) +
           QStringLiteral(" Execute Alarm Queue, UDTGenerateAlarm(") +
           QString::number(iGenerateAlarmQueueOut) + QStringLiteral(").Camera=") +
           QString::number(slot.Camera) + QStringLiteral(", Duration=") + QString::number(slot.Duration) +
           u';';
  });
  if (window_.DvrConnected()) {
    GenerateAlarm(slot.Camera, slot.Duration, slot.CameraName, slot.OperatorName, slot.WorkstationName,
                  slot.DVR_AlarmVideoID, slot.DVR_AlarmVideo2ID);
  } else {
    // Nothing would record it: it must not reach the clients and the alarm table as recorded.
    LogAlwaysEventFile(
        ProcedureCall(kDisplayWindowModule, u"TimerGenerateAlarmQueue_Timer", window_.AlarmDvr().ID) +
        QStringLiteral(" ??? ERROR, the DVR is not connected, the queued alarm is dropped, ") +
        SlotText(iGenerateAlarmQueueOut) + QStringLiteral(", CameraName=") + slot.CameraName +
        QStringLiteral(", OperatorName=") + slot.OperatorName + u';');
  }
  ring_.Skip();
}

// ---------------------------------------------------------------- reset

void GenerateAlarmQueue::ResetParameters() {
  // A reset means "discard": nothing that waits is run later, and a trigger
  // that runs is stopped, or the DVR would record on without end.
  if (AlarmRunning()) {
    LogAlwaysEventFile(
        ProcedureCall(kDisplayWindowModule, u"ResetParameters", window_.AlarmDvr().ID) +
        QStringLiteral(" ??? ATTENTION, the running generated alarm is stopped, sAlarmChannel=") +
        sAlarmChannel + u';');
    TimerAlarmDuration.stop();
    GenerateAlarmStop();
  }
  if (const int waiting = WaitingCount(); waiting > 0) {
    LogAlwaysEventFile(ProcedureCall(kDisplayWindowModule, u"ResetParameters", window_.AlarmDvr().ID) +
                       QStringLiteral(" ??? ATTENTION, ") + QString::number(waiting) +
                       QStringLiteral(" waiting generated alarms are discarded;"));
  }
  ring_.Clear();
  blnGenerateAlarmReady = true;
}

void GenerateAlarmQueue::TriggerStopAnswered() {
  if (!AlarmRunning()) blnGenerateAlarmReady = true;
}

// ---------------------------------------------------------------- one alarm

bool GenerateAlarmQueue::GenerateAlarm(std::int16_t iCamera, std::int16_t iDuration,
                                       const QString& sCameraName, const QString& sUserName,
                                       const QString& sWorkstationName, const QString& sDVR_AlarmVideoID,
                                       const QString& sDVR_AlarmVideo2ID) {
  // The event to the workstations goes out once the alarm's row is on disk.
  const AlarmRowGroup rowGroup;
  bool triggerStarted = false;
  const bool started = Trap(
      [&] {
        return kDisplayWindowModule + QStringLiteral(", frmDisplayTemplate, GenerateAlarm-") +
               window_.AlarmDvr().ID;
      },
      false,
      [&] {
        const AlarmDvrIdentity dvr = window_.AlarmDvr();
        Trace(kLevel, [&] {
          return TraceFields(ProcedureCall(kDisplayWindowModule, u"GenerateAlarm", window_.AlarmDvr().ID) +
                             QStringLiteral(" BEGIN"))(u"iCamera", iCamera)(u"iDuration", iDuration)(
                     u"sCameraName", sCameraName)(u"sUserName", sUserName)(
                     u"sWorkstationName", sWorkstationName)(u"sDVR_AlarmVideoID", sDVR_AlarmVideoID)(
                     u"sDVR_AlarmVideo2ID", sDVR_AlarmVideo2ID)
              .end();
        });
        blnGenerateAlarmReady = false;
        sAlarmChannel = QString::number(iCamera);
        lAlarmDurationMs = std::int32_t{iDuration} * 1000;
        TimerAlarmDuration.setInterval(lAlarmDurationMs);
        TimerAlarmDuration.start();
        window_.DataStream(DvrRequest::TriggerStart(dvr.sConnectedVS, iCamera));
        triggerStarted = true;

        const std::int32_t eventId = sUserName.isEmpty() ? kEventGeneratedAlarm : kEventOperatorAlarm;
        const QDateTime now = CurrentLocalTime();
        const QString sStartTime = DefaultDateTimeText(now);
        const QString sCameraAddress =
            dvr.GlobalAddressID.left(14) + PadLeading(QString::number(iCamera), 3, QStringLiteral("0"));
        // A fresh record: nothing of an earlier event rides along.
        DvrEventRecord& event = NewDvrEvent(eventId, now, sCameraAddress, dvr.DVRName, dvr.DVRIP);
        event.Text = sCameraName;
        event.Duration = QString::number(iDuration);
        event.UserName = sUserName;
        event.WorkstationName = sWorkstationName;
        Trace(kLevel, [&] {
          return TraceFields(ProcedureCall(kDisplayWindowModule, u"GenerateAlarm", window_.AlarmDvr().ID) +
                             u' ')(u"UDTDVREvent.EventID", eventId)(u"UDTDVREvent.DataTime", event.DataTime)(
                     u"sStartTime", sStartTime)(u"sCameraAddress", sCameraAddress)
              .end();
        });
        window_.SendEventRecord();
        RecordAlarmInDB(sCameraName, sStartTime, iDuration, kAlarmType);
        Trace(kLevel, [&] {
          return ProcedureCall(kDisplayWindowModule, u"GenerateAlarm", window_.AlarmDvr().ID) +
                 QStringLiteral(" DONE;");
        });
        return true;
      });
  // Once TriggerStart is out, the duration timer alone may free the DVR:
  // it sends the TriggerStop that the DVR needs.
  if (!started && !triggerStarted) {
    TimerAlarmDuration.stop();
    blnGenerateAlarmReady = true;
  }
  return started;
}

void GenerateAlarmQueue::RecordAlarmInDB(const QString& sCameraName, const QString& sStartTime,
                                         std::int16_t iDuration, const QString& sAlarmType) {
  Trap(kDisplayWindowModule + QStringLiteral(", RecordAlarmInDB-") + window_.AlarmDvr().ID, [&] {
    const AlarmDvrIdentity dvr = window_.AlarmDvr();
    Trace(kLevel, [&] {
      return TraceFields(ProcedureCall(kDisplayWindowModule, u"RecordAlarmInDB", window_.AlarmDvr().ID) +
                         QStringLiteral(" BEGIN"))(u"sCameraName", sCameraName)(u"sStartTime", sStartTime)(
                 u"iDuration", iDuration)(u"sAlarmType", sAlarmType)(u"DVR_ID_DVR_Config",
                                                                     dvr.DVR_ID_DVR_Config)
          .end();
    });
    const auto start = ParseWallClockText(sStartTime);
    if (!start) Raise(QStringLiteral("Type mismatch: not a date-time: ") + sStartTime);
    // Whatever the caller passes, a generated alarm is stored as one.
    const AlarmRow row{dvr.DVR_ID_DVR_Config, sCameraName, *start, iDuration, kAlarmType, std::nullopt};
    QueueAlarmRow(row, [dvr] {
      ShowAlarmRowFailure(dvr.DVRName, dvr.DVRIP);
      LogAlwaysEventFile(kDisplayWindowModule +
                         QStringLiteral(", RecordAlarmInDB() ??? Database access error 8"));
    });
  });
}

void GenerateAlarmQueue::GenerateAlarmStop() {
  Trap(kDisplayWindowModule + QStringLiteral(", GenerateAlarm2"), [&] {
    Trace(kLevel, [&] {
      return TraceFields(ProcedureCall(kDisplayWindowModule, u"GenerateAlarmStop", window_.AlarmDvr().ID) +
                         QStringLiteral(" BEGIN"))(u"sAlarmChannel", sAlarmChannel)
          .end();
    });
    window_.DataStream(DvrRequest::TriggerStop(window_.AlarmDvr().sConnectedVS, sAlarmChannel));
  });
  blnGenerateAlarmReady = true;
}

void GenerateAlarmQueue::TimerAlarmDuration_Timer() {
  TimerAlarmDuration.stop();
  GenerateAlarmStop();
}

}  // namespace vistrand
