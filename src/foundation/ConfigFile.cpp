#include "foundation/ConfigFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "foundation/FailureTrap.h"
#include "foundation/LogSwitches.h"
#include "foundation/NumberText.h"

namespace vistrand {

bool ProcessEachLine(const QString& line) {
  return Trap(QStringLiteral("modAllConst, ProcessEachLine"), false, [&] {
    if (line.startsWith(u'\'') || line.startsWith(QStringLiteral("//")) || line.startsWith(u'!'))
      return false;
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0) return false;
    const QString key = line.left(equals);
    const QString value = line.mid(equals + 1);
    auto& s = Switches();
    const bool isLogLevel = key.compare(QStringLiteral("LogLevel"), Qt::CaseInsensitive) == 0;
    if (NumericValue(value)) {
      const std::int16_t number = ToInteger16(value);
      if (isLogLevel) {
        if (number < 0 || number > 32) Raise(QStringLiteral("Subscript out of range: LogLevel=") + value);
        // OR-ed, so that a level listed twice cannot switch on another level.
        s.LogLevelMask |= s.LevelBit[number];
      }
      return false;
    }
    if (isLogLevel) {
      if (value.compare(QStringLiteral("ALL"), Qt::CaseInsensitive) == 0) {
        s.LogLevelMask = 2147483647;
        return true;
      }
      if (value.compare(QStringLiteral("NONE"), Qt::CaseInsensitive) == 0) {
        s.LogLevelMask = 0;
        return true;
      }
      return false;
    }
    if (key.compare(QStringLiteral("Location"), Qt::CaseInsensitive) == 0) {
      s.LogFileLocationSet = true;
      s.LogFileLocation = value;
    }
    return false;
  });
}

void LoadConfigFile(const QString& path) {
  Switches().LogLevelMask = 0;
  Trap(QStringLiteral("modAllConst, LoadConfigFile"), [&] {
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString fileName = slash < 0 ? path : path.mid(slash + 1);
    if (fileName.isEmpty()) return;
    const QString folder =
        slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : path.left(slash));
    // Only a normal file whose name matches exactly, case included. Every server object reads it as it
    // starts: one stat when there is none, and the folder's entries looked at by name, not each stat'ed.
    if (!QFileInfo(path).isFile()) return;
    if (!QDir(folder)
             .entryList(QStringList{fileName}, QDir::Files | QDir::NoDotAndDotDot | QDir::CaseSensitive)
             .contains(fileName))
      return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) Raise(QStringLiteral("File not found: ") + path);
    while (!file.atEnd()) {
      QByteArray line = file.readLine();
      if (line.endsWith('\n')) line.chop(1);
      if (line.endsWith('\r')) line.chop(1);
      if (ProcessEachLine(QString::fromUtf8(line))) break;
    }
  });
}

}  // namespace vistrand
