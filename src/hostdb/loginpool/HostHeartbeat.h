#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace vistrand {

class DatabaseConnection;

// One host as its heartbeat row in the host database shows it (dvr_hosts).
struct LiveHost {
  QString name;
  std::int32_t leaseSeconds = 0;
  qint64 beatAgeMs = 0;
  std::vector<std::int32_t> dvrs;     // the config keys of the DVRs it is configured for, ascending
  std::vector<std::int32_t> serving;  // those whose login it holds, ascending
};

// The name of this process's heartbeat row: "<computer name>/host@<token>",
// unique to the process as a login holder's name is.
QString HostRowName(const QString& computerName);

// True when the connection's procedures keep heartbeat rows (usp_DVR_Hosts_Update
// takes @Host); a host database with procedures of its own may have none.
bool HostHeartbeatsDeclaredOn(DatabaseConnection& connection);

// Beats this host's row: one statement, the database's clock. Raises the run's Failure.
void BeatHost(DatabaseConnection& connection, const LiveHost& self);

// The hosts whose row was beaten within three of their periods, by name. Raises the run's Failure.
std::vector<LiveHost> ListLiveHosts(DatabaseConnection& connection);

// Removes the row of host (a clean exit); raises the run's Failure.
void RemoveHostRow(DatabaseConnection& connection, const QString& host);

// Removes the rows of every host gone (not beaten for three of its periods),
// and those of this computer's ended processes (a restart after a crash, whose
// row would otherwise count as a live host until it ages out). The names removed.
QStringList RemoveRowsOfGoneHosts(DatabaseConnection& connection, const QString& computerName);

// Config keys as the row keeps them ("1,2,30"), and back: a text that is not a
// key (another program's row, a damaged one) is left out, and at most
// kMaxListedDvrs keys are read.
QString DvrKeysText(const std::vector<std::int32_t>& keys);
std::vector<std::int32_t> ReadDvrKeys(const QString& text);
inline constexpr std::size_t kMaxListedDvrs = 100000;

}  // namespace vistrand
