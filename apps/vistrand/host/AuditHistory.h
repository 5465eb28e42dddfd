#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace vistrand::host {

// The parts of one line of Audit.log that `vistrand events --audit` filters
// by: its time (the first field, ISO 8601) and its DVR (the server object's ID,
// the first word of the second field).
QDateTime AuditLineTime(QStringView line);
QString AuditLineDvr(QStringView line);

// The audit trail as it stands: the file logrotate rotated aside last (still
// uncompressed, ".1"), then the current one.
QStringList AuditHistoryFiles(const QString& path);

}  // namespace vistrand::host
