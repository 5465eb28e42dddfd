#pragma once

#include <memory>

#include "alarms/GenerateAlarmQueue.h"
#include "alarms/QtPrinters.h"
#include "alarms/RecordingAlarmWindow.h"
#include "hostdb/ScratchDatabase.h"
#include "hostdb/outbox/AlarmRowGroup.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand::test {

// A generate-alarm queue on a recording window, a host database with the DVR
// (ID 1) open as the shared connection, every trace level on and a fixed clock.
class GenerateAlarmFixture : public ProgramFolderFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Opens a fresh host database of this kind; false (test skipped or failed) when there is none.
  void OpenDatabase(DatabaseKind kind);

  // A request for client 1 with only the first fields; true when queued.
  bool Queue(std::int16_t camera, std::int16_t duration, const QString& name = QStringLiteral("Lobby door"),
             const QString& user = {});
  // The queue's timer, then the journal's answer for the rows it made, as the event loop takes it.
  void Tick() {
    queue->TimerGenerateAlarmQueue_Timer();
    FlushAlarmRows();
  }
  void DurationElapses() { queue->TimerAlarmDuration_Timer(); }
  QStringList MainLogLinesWith(const QString& text) const { return mainLogLines().filter(text); }

  static QString TriggerStart(int channel);
  static QString TriggerStop(int channel);

  // 2:15:50 in the afternoon of 12/31/2009 unless a test moves it.
  QDateTime now{QDate(2009, 12, 31), QTime(14, 15, 50)};
  RecordingAlarmWindow window;
  std::unique_ptr<GenerateAlarmQueue> queue;
  std::unique_ptr<ScratchDatabase> scratch;
};

}  // namespace vistrand::test
