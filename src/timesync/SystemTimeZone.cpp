/*
 * Finds the system's zone ID and translates zone IDs to Windows names through ICU. The sources are
 * asked in a fixed order, and a TZ that is set decides alone, even when its path names no zone. An
 * empty string means that no ID was found.
 */
#include "timesync/SystemTimeZone.h"

#include <unicode/timezone.h>

#include <QFile>
#include <QFileInfo>

#include "timesync/IcuText.h"

namespace vistrand {
namespace {

// "…/zoneinfo/Area/City" (also under zoneinfo/posix or zoneinfo/right) gives "Area/City".
QString ZoneIdOfZoneFile(const QString& path) {
  static const QString marker = QStringLiteral("/zoneinfo/");
  // The last marker counts, so /usr/share/zoneinfo/posix/Europe/Paris gives posix/Europe/Paris,
  // and the loop below cuts it to Europe/Paris.
  const qsizetype at = path.lastIndexOf(marker);
  if (at < 0) return {};
  QString id = path.mid(at + marker.size());
  for (const char* prefix : {"posix/", "right/"}) {
    if (id.startsWith(QLatin1String(prefix))) id.remove(0, qsizetype(qstrlen(prefix)));
  }
  return id;
}

QString ZoneIdOfLink(const QString& path) {
  const QFileInfo link(path);
  return link.isSymLink() ? ZoneIdOfZoneFile(link.symLinkTarget()) : QString();
}

}  // namespace

QString SystemTimeZoneId() {
  if (qEnvironmentVariableIsSet("TZ")) {
    QString tz = qEnvironmentVariable("TZ").trimmed();
    if (tz.startsWith(u':')) tz.remove(0, 1);
    if (tz.isEmpty()) return QStringLiteral("UTC");
    if (!tz.startsWith(u'/')) return tz;
    // The link is tried first, since a path such as /etc/localtime names a zone only through its
    // target.
    const QString linked = ZoneIdOfLink(tz);
    return linked.isEmpty() ? ZoneIdOfZoneFile(tz) : linked;
  }
  const QString linked = ZoneIdOfLink(QStringLiteral("/etc/localtime"));
  if (!linked.isEmpty()) return linked;
  QFile named(QStringLiteral("/etc/timezone"));
  if (named.open(QIODevice::ReadOnly)) return QString::fromUtf8(named.readLine()).trimmed();
  return {};
}

QString WindowsZoneId(const QString& zoneId) {
  if (zoneId.isEmpty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString windowsId;
  icu::TimeZone::getWindowsID(ToUnicodeString(zoneId), windowsId, status);
  return U_FAILURE(status) ? QString() : ToQString(windowsId);
}

}  // namespace vistrand
