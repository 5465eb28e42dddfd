/*
 * Polls a stored procedure for a DVR's alarm rows and emits rowWritten() for those whose ID is
 * above the highest seen so far. start() takes the first look at once and leaves the rest to the
 * timer. lastId_ carries the state from one poll to the next, and a Failure caught in poll()
 * closes the connection so that the next tick opens it anew.
 */
#include "host/demo/AlarmRowWatcher.h"

#include <algorithm>
#include <vector>

#include "foundation/FailureTrap.h"

namespace vistrand::host {

AlarmRowWatcher::AlarmRowWatcher(const QString& connectionString, std::int32_t dvrConfigKey, QObject* parent)
    : QObject(parent), connectionString_(connectionString), dvrConfigKey_(dvrConfigKey) {
  connect(&timer_, &QTimer::timeout, this, &AlarmRowWatcher::poll);
}

void AlarmRowWatcher::start(int intervalMs) {
  poll();
  timer_.start(intervalMs);
}

void AlarmRowWatcher::poll() {
  try {
    if (!connection_.IsOpen()) connection_.OpenOrFail(connectionString_);
    const ProcedureOutcome outcome = connection_.Execute(QStringLiteral("usp_DVR_Alarms_Select"),
                                                         {{QStringLiteral("@CmdIndex"), 1},
                                                          {QStringLiteral("@ID_DVR_Config"), dvrConfigKey_},
                                                          {QStringLiteral("@MaxRows"), 100}});
    failedBefore_ = false;
    const RecordSet& rows = outcome.records;
    // The procedure lists the newest start times first; report in the order written.
    std::vector<std::pair<qint64, int>> fresh;
    qint64 newest = lastId_;
    for (int row = 0; row < rows.RowCount(); ++row) {
      const qint64 id = rows.Value(row, QStringLiteral("ID")).toLongLong();
      newest = std::max(newest, id);
      // With lastId_ at 7 and IDs 9, 8, 7 listed, 9 and 8 are fresh, and the sort reports 8 before
      // 9. At -1, before the first successful look, nothing is reported.
      if (lastId_ >= 0 && id > lastId_) fresh.emplace_back(id, row);
    }
    std::sort(fresh.begin(), fresh.end());
    for (const auto& [id, row] : fresh) {
      emit rowWritten(QString::number(id), rows.Value(row, QStringLiteral("CameraName")).toString(),
                      rows.Value(row, QStringLiteral("AlarmType")).toString(),
                      rows.Value(row, QStringLiteral("StartTime")).toString(),
                      rows.Value(row, QStringLiteral("EndTime")).toString());
    }
    // An empty table gives 0 instead of -1, so the first row ever written counts as new at the
    // next look.
    lastId_ = std::max<qint64>(newest, 0);
  } catch (const Failure& failure) {
    // Logged once per outage, not once a second.
    if (!failedBefore_)
      LogError(QStringLiteral("Vistrand demo, AlarmRowWatcher"), failure.description(), failure.line());
    failedBefore_ = true;
    connection_.Close();
  }
}

}  // namespace vistrand::host
