/*
 * Keeps one row per running host process in the host database, through three stored procedures.
 * BeatHost renews this host's row, ListLiveHosts reads the live ones back, and the two removal
 * functions drop rows on exit or after a crash. DVR keys travel as comma-separated text, written
 * by DvrKeysText and read by ReadDvrKeys, which restores the ascending order LiveHost promises.
 */
#include "hostdb/loginpool/HostHeartbeat.h"

#include <QStringList>
#include <algorithm>

#include "hostdb/DatabaseConnection.h"
#include "hostdb/DatabaseWorker.h"
#include "hostdb/loginpool/LoginHolder.h"

namespace vistrand {
namespace {

const QString kSelect = QStringLiteral("usp_DVR_Hosts_Select");
const QString kUpdate = QStringLiteral("usp_DVR_Hosts_Update");
const QString kDelete = QStringLiteral("usp_DVR_Hosts_Delete");
const QString kRowId = QStringLiteral("host");  // the "server object ID" part of the row's name

// Command numbers count per procedure, so equal values do not clash: kBeat goes with kUpdate,
// kListLive with kSelect and the two removals with kDelete.
constexpr std::int16_t kBeat = 1;
constexpr std::int16_t kListLive = 1;
constexpr std::int16_t kRemoveOne = 1;
constexpr std::int16_t kRemoveGone = 2;

}  // namespace

QString HostRowName(const QString& computerName) { return LoginHolderName(computerName, kRowId); }

bool HostHeartbeatsDeclaredOn(DatabaseConnection& connection) {
  return connection.ParameterNames(kUpdate).contains(QStringLiteral("@Host"), Qt::CaseInsensitive);
}

void BeatHost(DatabaseConnection& connection, const LiveHost& self) {
  RunProcedure(connection, kUpdate, kBeat,
               {{QStringLiteral("@Host"), self.name},
                {QStringLiteral("@LeaseSeconds"), QString::number(self.leaseSeconds)},
                {QStringLiteral("@DVRs"), DvrKeysText(self.dvrs)},
                {QStringLiteral("@Serving"), DvrKeysText(self.serving)}});
}

std::vector<LiveHost> ListLiveHosts(DatabaseConnection& connection) {
  std::vector<LiveHost> hosts;
  for (RecordSet rows = RunProcedure(connection, kSelect, kListLive, {}); !rows.AtEnd(); rows.MoveNext()) {
    LiveHost host;
    host.name = rows.Text(QStringLiteral("Host"));
    host.leaseSeconds = rows.Field(QStringLiteral("LeaseSeconds")).toInt();
    host.beatAgeMs = rows.Field(QStringLiteral("BeatAgeMs")).toLongLong();
    host.dvrs = ReadDvrKeys(rows.Text(QStringLiteral("DVRs")));
    host.serving = ReadDvrKeys(rows.Text(QStringLiteral("Serving")));
    hosts.push_back(std::move(host));
  }
  return hosts;
}

void RemoveHostRow(DatabaseConnection& connection, const QString& host) {
  RunProcedure(connection, kDelete, kRemoveOne, {{QStringLiteral("@Host"), host}});
}

// Works in two passes. The database first removes the rows that have aged out and returns their
// names; the rows still listed as live are then checked one by one for processes of this computer
// that have ended.
QStringList RemoveRowsOfGoneHosts(DatabaseConnection& connection, const QString& computerName) {
  QStringList removed;
  for (RecordSet rows = RunProcedure(connection, kDelete, kRemoveGone, {}); !rows.AtEnd(); rows.MoveNext())
    removed << rows.Text(QStringLiteral("Host"));
  for (const LiveHost& host : ListLiveHosts(connection)) {
    if (!IsHolderOfEndedProcess(host.name, computerName, kRowId)) continue;
    RemoveHostRow(connection, host.name);
    removed << host.name;
  }
  return removed;
}

QString DvrKeysText(const std::vector<std::int32_t>& keys) {
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(keys.size()));
  for (const std::int32_t key : keys) texts << QString::number(key);
  return texts.join(u',');
}

// "7,x,-2,3,3, 1" gives 1, 3, 7: blanks round a key are allowed, and bad or negative parts are
// skipped.
std::vector<std::int32_t> ReadDvrKeys(const QString& text) {
  std::vector<std::int32_t> keys;
  for (const QStringView part : QStringView(text).split(u',', Qt::SkipEmptyParts)) {
    // The limit counts accepted keys, repeats included, and bounds the memory a damaged row can
    // take.
    if (keys.size() >= kMaxListedDvrs) break;
    bool ok = false;
    const int key = part.trimmed().toInt(&ok);
    if (ok && key >= 0) keys.push_back(key);
  }
  // std::unique drops only neighbouring repeats, so the sort has to come first.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

}  // namespace vistrand
