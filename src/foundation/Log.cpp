#include "foundation/Log.h"

#include <QStringEncoder>

#include "foundation/Clock.h"
#include "foundation/ControlCharacters.h"
#include "foundation/Cursor.h"
#include "foundation/DateTimeText.h"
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
// text in it can end the line early or begin one of its own. The entry is
// made in one buffer, its head already in it, the message encoded into it.
void AppendLine(const QString& path, QByteArray& entry, QStringView message) {
  const QString escaped = NeedsCaretEscaping(message) ? CaretEscaped(message) : QString();
  const QStringView text = escaped.isNull() ? message : QStringView(escaped);
  // Stateless: a lone surrogate at the end is written as a replacement character, not held back.
  QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  const qsizetype at = entry.size();
  entry.resize(at + utf8.requiredSpace(text.size()) + 2);
  char* end = utf8.appendToBuffer(entry.data() + at, text);
  *end++ = '\r';
  *end++ = '\n';
  entry.truncate(end - entry.constData());
  if (ProcessParts* process = ProcessParts::Current())
    process->Get<LogState>().Append(path, entry);
  else
    LogState::AppendOnce(path, entry);
}

// An entry's buffer with its time stamp, room made for a message of this size.
QByteArray StampedEntry(qsizetype messageSize) {
  QByteArray entry;
  entry.reserve(32 + messageSize * 3 + 2);
  AppendDateTimeUSFormat(entry, CurrentLocalTime());
  return entry;
}

}  // namespace

QString LogTimeStamp() { return DateTimeUSFormat(CurrentLocalTime()); }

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
  QByteArray entry = StampedEntry(message.size());
  entry += '-';
  entry += QByteArray::number(level);
  entry += level < 10 ? "  " : " ";
  AppendLine(MainLogPath(), entry, message);
}

void LogAlwaysEventFile(const QString& message, int /*level*/) {
  QByteArray entry = StampedEntry(message.size());
  entry += '\t';
  AppendLine(MainLogPath(), entry, message);
}

void LogServiceFile(const QString& message) {
  QByteArray entry = StampedEntry(message.size());
  entry += '\t';
  AppendLine(ServiceLogPath(), entry, message);
}

void LogAuditEntry(const QStringList& fields) {
  QString line;
  for (const QString& field : fields) {
    if (!line.isEmpty()) line += u'\t';
    line += CaretEscaped(field);
  }
  QByteArray entry = line.toUtf8();  // escaped field by field: the tabs between them stay
  AppendLine(AuditLogPath(), entry, {});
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
