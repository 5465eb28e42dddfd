#include "foundation/Log.h"

#include <QLocale>

#include "foundation/Clock.h"
#include "foundation/ControlCharacters.h"
#include "foundation/Cursor.h"
#include "foundation/LogState.h"
#include "foundation/LogSwitches.h"
#include "foundation/MsgBoxSafe.h"
#include "foundation/OperatorScreen.h"
#include "foundation/ProcessParts.h"
#include "foundation/ProgramFolder.h"

namespace vistrand {
namespace {

// The log reads the switches without making them: an entry written before the
// process object or after it is written as with the switches' defaults.
const LogSwitches& SwitchesForLog() {
  static const LogSwitches defaults;  // a constant, no state
  const LogSwitches* switches = FindProcessPart<LogSwitches>();
  return switches ? *switches : defaults;
}

// The message is escaped here, the one place every entry passes: no outside
// text in it can end the line early or begin one of its own.
void AppendLine(const QString& path, const QString& head, const QString& message) {
  QByteArray bytes = (head + CaretEscaped(message)).toUtf8();
  bytes.append("\r\n");
  if (ProcessParts* process = ProcessParts::Current())
    process->Get<LogState>().Append(path, bytes);
  else
    LogState::AppendOnce(path, bytes);
}

}  // namespace

QString LogTimeStamp() {
  return QLocale::c().toString(CurrentLocalTime(), QStringLiteral("MM/dd/yyyy hh:mm:ss AP"));
}

QString MainLogPath() {
  const auto& s = SwitchesForLog();
  if (s.LogFileLocationSet) return s.LogFileLocation;
  return JoinPath(ProgramFolder(), QStringLiteral("DebugUnitdesk.log"));
}

QString AuditLogPath() { return JoinPath(ProgramFolder(), QStringLiteral("Audit.log")); }

QString ServiceLogPath() { return JoinPath(ProgramFolder(), QStringLiteral("DebugPlexhall.log")); }

QString ConfigFilePath() { return JoinPath(ProgramFolder(), QStringLiteral("Unitdesk.config")); }

bool DebugLevelEnabled(int level) {
  if (level < 0 || level > 32) return false;
  const auto& s = SwitchesForLog();
  if (s.DebugFlags & kDebugFlagAllLevels) return true;
  return (s.LogLevelMask & s.LevelBit[level]) > 0;
}

void LogDebug(const QString& message, int level) {
  if (!DebugLevelEnabled(level)) return;
  const QString blanks = level < 10 ? QStringLiteral("  ") : QStringLiteral(" ");
  AppendLine(MainLogPath(), LogTimeStamp() + u'-' + QString::number(level) + blanks, message);
}

void LogAlwaysEventFile(const QString& message, int /*level*/) {
  AppendLine(MainLogPath(), LogTimeStamp() + u'\t', message);
}

void LogServiceFile(const QString& message) { AppendLine(ServiceLogPath(), LogTimeStamp() + u'\t', message); }

void LogAuditEntry(const QStringList& fields) {
  QString line;
  for (const QString& field : fields) {
    if (!line.isEmpty()) line += u'\t';
    line += CaretEscaped(field);
  }
  AppendLine(AuditLogPath(), line, {});
}

void LogError(const QString& procedure, const QString& description, std::int32_t line) {
  const auto& s = SwitchesForLog();
  if (!s.blnUnattended) ShowNormalCursor();
  const QString text = QStringLiteral("??? ") + procedure + QStringLiteral("() ??? ERROR, Line: ") +
                       QString::number(line) + QStringLiteral(", ") + description;
  LogAlwaysEventFile(text, 0);
  if (!s.blnUnattended && (s.DebugFlags & kDebugFlagErrorBox))
    if (OperatorScreen* screen = InstalledOperatorScreen())
      screen->ShowMessage(kMsgBoxOkOnly, QStringLiteral("Vistrand"), text);
  if (s.blnLogToServiceFile) LogServiceFile(text);
}

}  // namespace vistrand
