#include "foundation/Log.h"

#include <QLocale>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/ControlCharacters.h"
#include "foundation/Cursor.h"
#include "foundation/FileModes.h"
#include "foundation/KeptOpenFile.h"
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

// The log files held open, the most recently written last. A handful of paths
// are ever written (the main, service and audit logs, a Location elsewhere);
// the bound closes those of paths no longer in use (a location changed).
class LogFiles {
 public:
  // Empty when the bytes were appended, else why not.
  QString Append(const QString& path, QByteArrayView bytes) {
    const std::lock_guard lock(mutex_);
    KeptOpenFile& file = Held(path);
    if (file.Open() && file.Write(bytes)) return {};
    QString why = file.ErrorString();
    file.Close();
    return why.isEmpty() ? QStringLiteral("unknown error") : why;
  }

 private:
  KeptOpenFile& Held(const QString& path) {
    const auto found =
        std::find_if(files_.begin(), files_.end(), [&](const auto& file) { return file->Path() == path; });
    if (found != files_.end()) {
      if (found + 1 != files_.end()) std::rotate(found, found + 1, files_.end());
      return *files_.back();
    }
    if (files_.size() >= kHeld) files_.erase(files_.begin());
    files_.push_back(std::make_unique<KeptOpenFile>(path, kGroupReadableFile));
    return *files_.back();
  }
  static constexpr std::size_t kHeld = 8;
  std::mutex mutex_;
  std::vector<std::unique_ptr<KeptOpenFile>> files_;
};

LogFiles& Files() {
  // Never destroyed: an entry written while the process exits still finds its file.
  static auto* files = new LogFiles;
  return *files;
}

// The message is escaped here, the one place every entry passes: no outside
// text in it can end the line early or begin one of its own.
void AppendLine(const QString& path, const QString& head, const QString& message) {
  QByteArray bytes = (head + CaretEscaped(message)).toUtf8();
  bytes.append("\r\n");
  if (const QString why = Files().Append(path, bytes); !why.isEmpty()) {
    Losses().Lost(path, why);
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
