/*
 * Reads a connection string with libpq's own parser, without connecting, to count the servers it
 * names and see whether it insists on a writable one.
 */
#include "hostdb/ReplicatedServers.h"

#include <libpq-fe.h>

#include <QStringList>
#include <algorithm>

#include "hostdb/ConnectionString.h"

namespace vistrand {

std::optional<NamedServers> ServersNamedBy(const QString& connectionString) {
  const ConnectionString connection = ConnectionString::Parse(connectionString);
  if (connection.kind() != ConnectionString::Kind::PostgreSql) return std::nullopt;
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(connection.conninfo().toUtf8().constData(), &error);
  PQfreemem(error);
  if (!options) return std::nullopt;
  NamedServers servers;
  qsizetype hosts = 1;  // none given: libpq's default server
  for (const PQconninfoOption* option = options; option->keyword; ++option) {
    // The parser lists each option it knows and leaves those the string does not set null.
    if (!option->val) continue;
    const QString keyword = QString::fromLatin1(option->keyword);
    const QString value = QString::fromUtf8(option->val);
    // libpq pairs the lists of host and hostaddr entry by entry.
    if (keyword == u"host" || keyword == u"hostaddr") hosts = std::max(hosts, value.split(u',').size());
    if (keyword == u"target_session_attrs") servers.targetSessionAttrs = value;
  }
  PQconninfoFree(options);
  // The longer list counts, not the sum: two names in host with their two entries in hostaddr are
  // 2 servers, not 4.
  servers.count = static_cast<int>(hosts);
  servers.writableOnly =
      servers.targetSessionAttrs == u"read-write" || servers.targetSessionAttrs == u"primary";
  return servers;
}

}  // namespace vistrand
