#include "foundation/Log.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>

#include "foundation/Clock.h"
#include "foundation/Cursor.h"
#include "foundation/LogSwitches.h"
#include "foundation/ProgramFolder.h"

namespace vistrand {
namespace {

void AppendLine(const QString& path, const QString& line) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
  QByteArray bytes = line.toUtf8();
  bytes.append("\r\n");
  file.write(bytes);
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
  AppendLine(MainLogPath(), LogTimeStamp() + u'-' + QString::number(level) + blanks + message);
}

void LogAlwaysEventFile(const QString& message, int /*level*/) {
  AppendLine(MainLogPath(), LogTimeStamp() + u'\t' + message);
}

void LogServiceFile(const QString& message) {
  AppendLine(ServiceLogPath(), LogTimeStamp() + u'\t' + message);
}

void LogError(const QString& procedure, const QString& description, std::int32_t line) {
  const auto& s = Switches();
  if (!s.blnUnattended) ShowNormalCursor();
  const QString text = QStringLiteral("??? ") + procedure + QStringLiteral("() ??? ERROR, Line: ") +
                       QString::number(line) + QStringLiteral(", ") + description;
  LogAlwaysEventFile(text, 0);
  if (!s.blnUnattended && (s.DebugFlags & kDebugFlagErrorBox) &&
      qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Vistrand"), text, QMessageBox::Ok);
    box.exec();
  }
  if (s.blnLogToServiceFile) LogServiceFile(text);
}

}  // namespace vistrand
