#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace vistrand {

// The live hosts and this host's share of the DVRs, as the host database's
// shares last found them.
struct HostSharesFigures {
  bool known = false;  // a view of the live hosts has been read
  int hostsLive = 1;   // this one included
  int share = 0;
  int serving = 0;
  int configured = 0;
  std::int64_t handovers = 0;
  QStringList hosts;  // every live host's name, this one included
};

// The shares feed the figures at each change; status and the metrics read them (any thread).
void WatchHostShares(const HostSharesFigures& figures);
HostSharesFigures WatchedHostShares();

// "hosts" in the status document.
QJsonObject HostSharesDocument(const HostSharesFigures& figures);
// vistrand_hosts_live, vistrand_dvr_share and vistrand_dvr_handovers_total, in the exposition format.
QString HostSharesMetrics(const HostSharesFigures& figures);

}  // namespace vistrand
