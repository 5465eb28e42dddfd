/*
 * Reads a DVR's stored alarms back as plain text lines that a test can compare whole. It first
 * waits for the outbox, since rows reach the database only after delivery, then runs the select
 * procedure and formats its records. A failure comes back as a single line giving the reason,
 * which fails a test that expects certain rows or none.
 */
#pragma once

#include <QDateTime>
#include <QStringList>
#include <algorithm>

#include "foundation/DateTimeText.h"
#include "hostdb/DBspCommandOutput.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/outbox/AlarmOutbox.h"

namespace vistrand::test {

// The alarm rows of a DVR, oldest first, each as
// "camera|yyyy-MM-dd HH:mm:ss|yyyy-MM-dd HH:mm:ss|type|motion", read back
// through the host's own select procedure on whichever backend is open, once
// the outbox has delivered what it holds.
inline QStringList AlarmRows(std::int32_t idDvrConfig) {
  if (const auto outbox = Database().outbox; outbox && !outbox->WaitUntilDelivered(std::chrono::seconds(10)))
    return {QStringLiteral("the outbox still holds rows")};
  std::int32_t code = 0;
  std::int32_t output = 0;
  auto records = DBspCommandOutput(code, QStringLiteral("usp_DVR_Alarms_Select"), 1, QString(), output,
                                   {{QStringLiteral("@ID_DVR_Config"), QString::number(idDvrConfig)}});
  if (!records || code != 0) return {QStringLiteral("no record set, code ") + QString::number(code)};
  const auto timeText = [](const QVariant& value) {
    // The time may come as a date-time value or as text, and both end up in one format. Text that
    // cannot be parsed gives an empty time.
    const QDateTime when = value.metaType().id() == QMetaType::QDateTime
                               ? value.toDateTime()
                               : ParseWallClockText(value.toString()).value_or(QDateTime());
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  };
  QStringList rows;
  for (; !records->AtEnd(); records->MoveNext()) {
    rows << records->Text(QStringLiteral("CameraName")) + u'|' +
                timeText(records->Field(QStringLiteral("StartTime"))) + u'|' +
                timeText(records->Field(QStringLiteral("EndTime"))) + u'|' +
                records->Text(QStringLiteral("AlarmType")) + u'|' +
                records->Text(QStringLiteral("blnMotion"));
  }
  // Sorts on the start time, the second part of the line; in this format text order is time order.
  // Rows that start at the same second have no fixed order among themselves.
  std::sort(rows.begin(), rows.end(),
            [](const QString& a, const QString& b) { return a.section(u'|', 1, 1) < b.section(u'|', 1, 1); });
  return rows;
}

}  // namespace vistrand::test
