#include "foundation/Log.h"

#include <QFile>
#include <QLocale>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "foundation/Clock.h"
#include "foundation/ControlCharacters.h"
#include "foundation/Cursor.h"
#include "foundation/FileModes.h"
#include "foundation/LogSwitches.h"
#include "foundation/MsgBoxSafe.h"
#include "foundation/OperatorScreen.h"
#include "foundation/ProgramFolder.h"
#include "foundation/RepeatLimiter.h"

namespace vistrand {
namespace {

// Entries that could not be written are said on standard error (the journal
// under systemd), at most once a minute per file, with how many were lost.
class LostEntries {
 public:
  void Lost(const QString& path, const QString& why) {
    const std::lock_guard lock(mutex_);
    pending_.store(true, std::memory_order_relaxed);
    const RepeatLimiter::Decision decision = limiter_.Note(path, MonotonicMilliseconds());
    if (decision.write) Say(path, decision.heldBack + 1, QStringLiteral("cannot write it: ") + why);
  }
  // After an entry was written: the losses held back since the last notice, once their minute is up.
  void Written() {
    if (!pending_.load(std::memory_order_relaxed)) return;
    const std::lock_guard lock(mutex_);
    for (const auto& due : limiter_.TakeDue(MonotonicMilliseconds()))
      Say(due.key, due.heldBack, QStringLiteral("written again now"));
  }

 private:
  static void Say(const QString& path, qint64 count, const QString& state) {
    std::fprintf(stderr, "vistrand: log file %s: %lld log entries lost (%s)\n", qUtf8Printable(path),
                 static_cast<long long>(count), qUtf8Printable(CaretEscaped(state)));
    std::fflush(stderr);
  }
  std::mutex mutex_;
  std::atomic<bool> pending_{false};
  RepeatLimiter limiter_;
};

LostEntries& Losses() {
  static LostEntries losses;
  return losses;
}

// The message is escaped here, the one place every entry passes: no outside
// text in it can end the line early or begin one of its own.
void AppendLine(const QString& path, const QString& head, const QString& message) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append, kGroupReadableFile)) {
    Losses().Lost(path, file.errorString());
    return;
  }
  QByteArray bytes = (head + CaretEscaped(message)).toUtf8();
  bytes.append("\r\n");
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    Losses().Lost(path, file.errorString());
    return;
  }
  Losses().Written();
}

}  // namespace

QString LogTimeStamp() {
  return QLocale::c().toString(CurrentLocalTime(), QStringLiteral("MM/dd/yyyy hh:mm:ss AP"));
}

QString MainLogPath() {
  const auto& s = Switches();
  if (s.LogFileLocationSet) return s.LogFileLocation;
  return JoinPath(ProgramFolder(), QStringLiteral("DebugUnitdesk.log"));
}

QString AuditLogPath() { return JoinPath(ProgramFolder(), QStringLiteral("Audit.log")); }

QString ServiceLogPath() { return JoinPath(ProgramFolder(), QStringLiteral("DebugPlexhall.log")); }

QString ConfigFilePath() { return JoinPath(ProgramFolder(), QStringLiteral("Unitdesk.config")); }

bool DebugLevelEnabled(int level) {
  if (level < 0 || level > 32) return false;
  const auto& s = Switches();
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
  const auto& s = Switches();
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
