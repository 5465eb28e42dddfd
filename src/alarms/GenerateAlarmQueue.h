#pragma once

#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>

#include "alarms/GenerateAlarmSlot.h"
#include "alarms/GenerateAlarmWindow.h"
#include "eventloop/SharedTimer.h"
#include "foundation/DeferredSlots.h"
#include "foundation/RepeatLimiter.h"
#include "foundation/SlotRing.h"

namespace vistrand {

// A display window's generated alarms: requests wait in a ring of slots and
// run one at a time on the DVR. The queue timer starts the next waiting alarm
// when none runs (TriggerStart, host event, alarm row); the duration timer
// ends it (TriggerStop).
class GenerateAlarmQueue {
 public:
  static constexpr std::int16_t iGenerateAlarmQueueSize = 300;  // highest slot index
  static constexpr int kQueueIntervalMs = 1000;
  inline static const QString kAlarmType = QStringLiteral("Gen. Alarm");

  explicit GenerateAlarmQueue(GenerateAlarmWindow& window);
  GenerateAlarmQueue(const GenerateAlarmQueue&) = delete;
  GenerateAlarmQueue& operator=(const GenerateAlarmQueue&) = delete;

  // Writes the request into the next slot; iCamera is the client's 0-based
  // camera. False, with a main-log line, when it is refused: a duration that
  // is not positive, a DVR that is not connected, or no free slot.
  bool QueueGenerateAlarmCommand(std::int16_t iClient, std::int16_t iCamera, std::int16_t iDuration,
                                 const QString& sCameraName, const QString& sUserName,
                                 const QString& sWorkstationName, const QString& sDVR_AlarmVideoID,
                                 const QString& sDVR_AlarmVideo2ID);
  // Starts one alarm on the 1-based channel iCamera; true when it was started and recorded.
  bool GenerateAlarm(std::int16_t iCamera, std::int16_t iDuration, const QString& sCameraName,
                     const QString& sUserName, const QString& sWorkstationName,
                     const QString& sDVR_AlarmVideoID, const QString& sDVR_AlarmVideo2ID);
  // Writes the alarm row; sStartTime in the system's default date-time form.
  void RecordAlarmInDB(const QString& sCameraName, const QString& sStartTime, std::int16_t iDuration,
                       const QString& sAlarmType);
  // Stops the running alarm's trigger; the next alarm may start.
  void GenerateAlarmStop();

  void TimerGenerateAlarmQueue_Timer();
  void TimerAlarmDuration_Timer();

  // The window's reset: a running alarm's trigger is stopped first, every
  // waiting slot is discarded, and the queue starts again empty and ready.
  void ResetParameters();
  // The DVR answered a TriggerStop. It frees the DVR for the next alarm unless
  // another alarm has started since (the answer belongs to an earlier one).
  void TriggerStopAnswered();

  // A generated alarm is running: its trigger was started and not yet stopped.
  bool AlarmRunning() const { return TimerAlarmDuration.isActive(); }
  int WaitingCount() const;

  DeferredSlots<GenerateAlarmSlot> UDTGenerateAlarm{iGenerateAlarmQueueSize + 1};
  std::int16_t iGenerateAlarmQueueIn = 0;   // next slot to write
  std::int16_t iGenerateAlarmQueueOut = 0;  // next slot to run
  bool blnGenerateAlarmReady = true;        // no generated alarm runs; the next may start
  QString sAlarmChannel;                    // channel of the running alarm
  std::int32_t lAlarmDurationMs = 0;
  SharedTimer TimerGenerateAlarmQueue{
      kQueueIntervalMs};      // every second from the window's load until its closing
  QTimer TimerAlarmDuration;  // once per alarm

 private:
  QString SlotText(std::int16_t index) const;
  void RefuseCommand(const QString& reason, std::int16_t iClient, std::int16_t iCamera,
                     std::int16_t iDuration);
  void WriteDueRefusalSummaries();
  void RunNextSlot();

  GenerateAlarmWindow& window_;
  RepeatLimiter refusals_;
  SlotRing<decltype(UDTGenerateAlarm)> ring_{UDTGenerateAlarm, iGenerateAlarmQueueIn, iGenerateAlarmQueueOut};
};

}  // namespace vistrand
