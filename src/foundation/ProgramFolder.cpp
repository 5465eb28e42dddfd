/*
 * Chooses the program's folder from the environment, the installed layout or the executable's
 * place, in that order, and joins names to it.
 */
#include "foundation/ProgramFolder.h"

#include <QFileInfo>
#include <QtGlobal>

namespace vistrand {

QString ProgramFolder() {
  const QString home = qEnvironmentVariable("VISTRAND_HOME");
  if (!home.isEmpty()) return home;
  // The link resolves to the real binary, and section drops its last part: /usr/bin/x gives
  // /usr/bin.
  const QString executableFolder =
      QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
  if (executableFolder.endsWith(QStringLiteral("/bin")) &&
      QFileInfo(executableFolder + QStringLiteral("/../share/vistrand")).isDir())
    return QString::fromLatin1(kInstalledProgramFolder);
  return executableFolder;
}

QString JoinPath(const QString& folder, const QString& name) {
  if (folder.endsWith(u'/')) return folder + name;
  return folder + u'/' + name;
}

}  // namespace vistrand
