#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "hostdb/DBspCommandOutput.h"
#include "hostdb/outbox/OutboxWriter.h"

namespace vistrand::test {

inline const QString kAlarmInsert = QStringLiteral("usp_DVR_Alarms_Insert");

// The parameters of one alarm row of DVR 1, its start `second` seconds into 2020.
ProcedureParameters AlarmRowParameters(const QString& camera, int second);

// The DVR's stored alarm rows in the order they were stored, as "camera|delivery key".
QStringList StoredRows(const QString& connectionString, std::int32_t dvr = 1);

// Quick retries, so that a test sees an outage end in a fraction of a second;
// the writer's SQLite waits for a lock only briefly.
OutboxTiming QuickTiming();

}  // namespace vistrand::test
