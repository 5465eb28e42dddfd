/*
 * Makes alarm rows with predictable values, reads them back from a host database and shortens the
 * outbox's waits, for the tests that share these helpers.
 */
#include "hostdb/outbox/OutboxTestSupport.h"

#include "foundation/DateTimeText.h"
#include "foundation/FailureTrap.h"
#include "hostdb/DatabaseConnection.h"

namespace vistrand::test {

// The end lies 5 s after the start: second 61 gives 00:01:01 to 00:01:06 on 1 January 2020. The
// same camera and second give identical rows, so a test that needs distinct ones must vary either.
ProcedureParameters AlarmRowParameters(const QString& camera, int second) {
  const QDateTime start = QDateTime(QDate(2020, 1, 1), QTime(0, 0)).addSecs(second);
  return {{QStringLiteral("@ID_DVR_Config"), QStringLiteral("1")},
          {QStringLiteral("@CameraName"), camera},
          {QStringLiteral("@StartTime"), DateTimeUSFormat(start)},
          {QStringLiteral("@EndTime"), DateTimeUSFormat(start.addSecs(5))},
          {QStringLiteral("@Frames"), QStringLiteral("1")},
          {QStringLiteral("@AlarmType"), QStringLiteral("Alarm")}};
}

// A failure comes back as a single line of text, so a comparison with expected rows shows the
// reason instead of ending in an exception.
QStringList StoredRows(const QString& connectionString, std::int32_t dvr) {
  try {
    DatabaseConnection connection;
    connection.OpenOrFail(connectionString);
    const ProcedureOutcome outcome =
        connection.Execute(QStringLiteral("usp_DVR_Alarms_Select"), {{QStringLiteral("@CmdIndex"), 1},
                                                                     {QStringLiteral("@ID_DVR_Config"), dvr},
                                                                     {QStringLiteral("@MaxRows"), 100000}});
    std::vector<std::pair<qlonglong, QString>> rows;
    for (int row = 0; row < outcome.records.RowCount(); ++row)
      rows.emplace_back(outcome.records.Value(row, QStringLiteral("ID")).toLongLong(),
                        outcome.records.Value(row, QStringLiteral("CameraName")).toString() + u'|' +
                            outcome.records.Value(row, QStringLiteral("DeliveryKey")).toString());
    // Sorted here by ID, so the result does not rest on the procedure's own order. The IDs are
    // numbers at this point, so 10 comes after 9, which it would not as text.
    std::sort(rows.begin(), rows.end());
    QStringList texts;
    for (const auto& row : rows) texts << row.second;
    return texts;
  } catch (const Failure& failure) {
    return {QStringLiteral("cannot read the alarm rows: ") + failure.description()};
  }
}

// Fields not set here keep their defaults.
OutboxTiming QuickTiming() {
  OutboxTiming timing;
  timing.firstRetry = std::chrono::milliseconds(50);
  timing.lastRetry = std::chrono::milliseconds(200);
  timing.idlePoll = std::chrono::milliseconds(200);
  timing.hostLimits.sqliteBusyWaitMs = 50;
  timing.hostLimits.connectTimeoutSeconds = 2;
  return timing;
}

}  // namespace vistrand::test
