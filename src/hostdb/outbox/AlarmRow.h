#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace vistrand {

// One row of the host's alarm table, as the generated alarms and the DVR's
// own alarms store it.
struct AlarmRow {
  std::int32_t idDvrConfig = 0;  // the DVR's row in the host's DVR configuration table
  QString cameraName;
  QDateTime start;  // wall-clock time
  std::int32_t durationSeconds = 0;
  QString alarmType;
  std::optional<QString> blnMotion;  // sent only when given
};

// Puts the row in the process's alarm outbox for usp_DVR_Alarms_Insert
// (command index 1, the times in the host's US form), from where the
// journal's thread makes it durable and the outbox's writer delivers it to
// the host database; true once the outbox has taken it. The acknowledgements
// queued after it (AfterAlarmRowsDurable) wait until it is on disk. When it
// cannot be made durable the reason is logged and failurePath runs: at once
// without an outbox, else in its place among the acknowledgements.
bool QueueAlarmRow(const AlarmRow& row, std::function<void()> failurePath);

// Tells the operator that an alarm row could not be stored (host texts 3427
// and 3429, error icon), with text and text2 appended when given.
void ShowAlarmRowFailure(const QString& text = {}, const QString& text2 = {});

}  // namespace vistrand
