#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace vistrand {

// The main log and the service log. Each entry appends one line ending in
// CR LF to its file, held open between entries and opened again once the path
// names another file (renamed aside or removed); an entry that cannot be
// written is lost and the caller carries on.

// True when LogDebug would write an entry of this level.
bool DebugLevelEnabled(int level);

void LogDebug(const QString& message, int level);
void LogAlwaysEventFile(const QString& message, int level = 0);
void LogServiceFile(const QString& message);
// One line of the audit trail (Audit.log in the program folder): the fields
// joined by TAB, each in caret form, so none can hold a TAB or end the line.
void LogAuditEntry(const QStringList& fields);
QString AuditLogPath();

// The single entry point of every failure handler:
// "??? " + procedure + "() ??? ERROR, Line: " + line + ", " + description.
void LogError(const QString& procedure, const QString& description, std::int32_t line);

QString MainLogPath();
QString ServiceLogPath();
QString ConfigFilePath();

// "mm/dd/yyyy hh:mm:ss AM/PM" of the current local time.
QString LogTimeStamp();

}  // namespace vistrand
