/*
 * Judges a connection string that names several servers from its text alone, without connecting. A
 * string that names fewer than two, or that ServersNamedBy() gives no answer for, produces no
 * line, since there is then no choice of server to judge.
 */
#include "host/ConfigurationCheck.h"
#include "hostdb/ReplicatedServers.h"

namespace vistrand::host {

void ConfigurationCheck::checkReplicatedServers(const HostConfiguration& configuration) {
  const auto servers = ServersNamedBy(configuration.databaseConnection);
  if (!servers || servers->count < 2) return;
  if (servers->writableOnly)
    ok(QStringLiteral("[database] connection: %1 servers, each connection keeps the one that takes writes "
                      "(target_session_attrs=%2)")
           .arg(servers->count)
           .arg(servers->targetSessionAttrs));
  else
    warn(QStringLiteral("[database] connection: %1 servers without target_session_attrs=read-write: a "
                        "connection may land on a standby, which refuses every write for as long as the "
                        "connection lasts")
             .arg(servers->count));
}

}  // namespace vistrand::host
