/*
 * Cuts the time and the DVR out of a tab-separated audit line and lists the audit files, older
 * first.
 */
#include "host/AuditHistory.h"

#include <QFile>

namespace vistrand::host {

QDateTime AuditLineTime(QStringView line) {
  const qsizetype tab = line.indexOf(u'\t');
  // Without a tab the result is an invalid QDateTime.
  return tab < 0 ? QDateTime() : QDateTime::fromString(line.left(tab).toString(), Qt::ISODateWithMs);
}

QString AuditLineDvr(QStringView line) {
  const qsizetype tab = line.indexOf(u'\t');
  if (tab < 0) return {};
  // From "TIME, tab, 1-0-9001 reboot" the scan stops at the space and gives "1-0-9001".
  const QStringView dvr = line.mid(tab + 1);
  qsizetype end = 0;
  while (end < dvr.size() && dvr[end] != u' ' && dvr[end] != u'\t') ++end;
  return dvr.left(end).toString();
}

QStringList AuditHistoryFiles(const QString& path) {
  QStringList files;
  if (QFile::exists(path + QStringLiteral(".1"))) files << path + QStringLiteral(".1");
  return files << path;
}

}  // namespace vistrand::host
