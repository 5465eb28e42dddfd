#include "alarms/AlarmRow.h"

#include "foundation/DateTimeText.h"
#include "foundation/MsgBoxSafe.h"
#include "foundation/ResourceText.h"
#include "foundation/database/DBspCommandOutput.h"
#include "foundation/database/DatabaseErrors.h"
#include "foundation/watch/SiteWatch.h"

namespace vistrand {
namespace {
constexpr std::int32_t kPromptText = 3427;
constexpr std::int32_t kTitleText = 3429;
}  // namespace

bool InsertAlarmRow(const AlarmRow& row) {
  ProcedureParameters parameters = {
      {QStringLiteral("@ID_DVR_Config"), QString::number(row.idDvrConfig)},
      {QStringLiteral("@CameraName"), row.cameraName},
      {QStringLiteral("@StartTime"), DateTimeUSFormat(row.start)},
      {QStringLiteral("@EndTime"), DateTimeUSFormat(row.start.addSecs(row.durationSeconds))},
      {QStringLiteral("@Frames"), QStringLiteral("1")},
      {QStringLiteral("@AlarmType"), row.alarmType},
  };
  if (row.blnMotion) parameters.emplace_back(QStringLiteral("@blnMotion"), *row.blnMotion);
  std::int32_t lReturnCode = 0;
  std::int32_t lOutputValue = 0;
  DBspCommandOutput(lReturnCode, QStringLiteral("usp_DVR_Alarms_Insert"), 1, QString(), lOutputValue,
                    parameters);
  const bool stored = lReturnCode == 0 || lReturnCode == DatabaseError::kIntegrityViolation;
  if (stored) Watch().alarmRowsDelivered.Add();
  return stored;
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
