/*
 * Words the hosts part of the status document as one line. An empty object gives an empty text,
 * which tells the caller to print no line at all.
 */
#include "StatusHostsLine.h"

#include <QJsonArray>
#include <QStringList>

namespace vistrand {

QString StatusHostsLine(const QJsonObject& hosts) {
  if (hosts.isEmpty()) return {};
  const qint64 configured = hosts.value(u"configured").toInteger();
  // An absent "known" counts as false, and then only the configured DVR count is used.
  if (!hosts.value(u"known").toBool())
    return QStringLiteral(
               "hosts: no heartbeat read yet (or none kept), this host takes every free login of "
               "its %1 DVR(s)")
        .arg(configured);
  QStringList names;
  for (const QJsonValue& name : hosts.value(u"names").toArray()) names << name.toString();
  // With live 2 and the names a and b it begins "hosts: 2 live (a, b)".
  return QStringLiteral(
             "hosts: %1 live (%2), this host's share %3 of its %4 DVR(s), serving %5, %6 handed over")
      .arg(hosts.value(u"live").toInteger())
      .arg(names.join(QStringLiteral(", ")))
      .arg(hosts.value(u"share").toInteger())
      .arg(configured)
      .arg(hosts.value(u"serving").toInteger())
      .arg(hosts.value(u"handovers").toInteger());
}

}  // namespace vistrand
