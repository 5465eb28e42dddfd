/*
 * Turns an alarm into the named parameters of the insert procedure and passes them to the outbox
 * that the process's database state holds at that moment, and shows the operator's message box for
 * a row that could not be stored. QueueAlarmRow shows nothing itself: what happens on failure is
 * up to the function its caller gives.
 */
#include "hostdb/outbox/AlarmRow.h"

#include "com/ResourceText.h"
#include "foundation/DateTimeText.h"
#include "foundation/FailureTrap.h"
#include "foundation/MsgBoxSafe.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/outbox/AlarmOutbox.h"

namespace vistrand {
namespace {
constexpr std::int32_t kPromptText = 3427;
constexpr std::int32_t kTitleText = 3429;
}  // namespace

bool QueueAlarmRow(const AlarmRow& row, std::function<void()> failurePath) {
  // The table takes an end time, not a duration: a start of 10:00:00 with 90 seconds gives
  // 10:01:30.
  ProcedureParameters parameters = {
      {QStringLiteral("@ID_DVR_Config"), QString::number(row.idDvrConfig)},
      {QStringLiteral("@CameraName"), row.cameraName},
      {QStringLiteral("@StartTime"), DateTimeUSFormat(row.start)},
      {QStringLiteral("@EndTime"), DateTimeUSFormat(row.start.addSecs(row.durationSeconds))},
      {QStringLiteral("@Frames"), QStringLiteral("1")},
      {QStringLiteral("@AlarmType"), row.alarmType},
  };
  // Left out when not given; a given but empty text is still sent.
  if (row.blnMotion) parameters.emplace_back(QStringLiteral("@blnMotion"), *row.blnMotion);
  const std::shared_ptr<AlarmOutbox> outbox = Database().outbox;
  if (!outbox) {
    LogError(QStringLiteral("Vistrand, QueueAlarmRow"), QStringLiteral("no alarm outbox is running"),
             __LINE__);
    // Calling an empty std::function would throw, hence the test.
    if (failurePath) failurePath();
    return false;
  }
  return outbox->Enqueue(QStringLiteral("usp_DVR_Alarms_Insert"), 1, std::move(parameters),
                         std::move(failurePath));
}

void ShowAlarmRowFailure(const QString& text, const QString& text2) {
  // The texts belong to the host; without its product object a short text of ours stands in.
  QString prompt = GRS2(kPromptText);
  if (prompt.isEmpty()) prompt = QStringLiteral("The alarm could not be stored in the database.");
  QString title = GRS2(kTitleText);
  if (title.isEmpty()) title = QStringLiteral("Database error");
  MsgBoxSafe(prompt, kMsgBoxCritical, title, text, text2);
}

}  // namespace vistrand
