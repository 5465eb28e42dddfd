/*
 * Compares the configuration with the site around it: the DVR rows and logins in the host
 * database, the access rights and length of private files, and the process's descriptor limit. The
 * three checks share no state and start() calls each through its own path, the row check only
 * after the database has opened. What would keep the site from working is a fault; what may pass
 * or depends on load, such as logins all taken or a low limit, is a warning.
 */
#include <sys/resource.h>

#include <QFileInfo>

#include "components/socketserver/SecretFile.h"
#include "components/socketserver/SocketServerSettings.h"
#include "foundation/FailureTrap.h"
#include "host/ConfigurationCheck.h"
#include "hostdb/DatabaseAdministration.h"

namespace vistrand::host {
namespace {

// A workstation secret shorter than this is a guess away; run itself refuses fewer than kShortestSecretBytes.
constexpr int kShortestSoundSecretBytes = 32;
// The logs, the journal, the databases, the status socket and the metrics endpoint.
constexpr qint64 kProcessDescriptors = 64;

// Zero or less counts as not configured and takes the socket server's own default.
qint64 OrDefault(qint64 value, qint64 fallback) { return value > 0 ? value : fallback; }

}  // namespace

void ConfigurationCheck::checkDvrRows(const HostConfiguration& configuration) {
  try {
    // Opens its own access from the connection string. The try block spans the loop, so a failure
    // at one row ends the check of the remaining rows with a single fault.
    DatabaseAdministration database(configuration.databaseConnection);
    for (const DvrSettings& dvr : configuration.dvrs) {
      const QString what = QStringLiteral("[%1] config_key: ").arg(dvr.section);
      // toInt() gives 0 for text that is no number, so such an entry is looked up as row 0.
      const std::int32_t key = dvr.entry(kConfigKey).toInt();
      const DatabaseAdministration::DvrRowLookup row = database.LookUpDvr(key);
      if (!row.found) {
        fault(what + QStringLiteral("the host database holds no DVR row %1: add it (vistrand db add-dvr) or "
                                    "set config_key to the row's ID (vistrand db list)")
                         .arg(key));
        continue;
      }
      // A differing address does not end the section: its logins are still judged below, so one
      // DVR can get two lines.
      if (row.ip != dvr.address())
        fault(QStringLiteral("[%1] address: %2 is not the IP of DVR row %3 (%4); the host finds the DVR's "
                             "row by its IP, so its alarms would find no cameras: make them the same")
                  .arg(dvr.section, dvr.address())
                  .arg(key)
                  .arg(row.ip));
      if (row.logins == 0) {
        fault(what + QStringLiteral("DVR row %1 has no login: run would send nothing to the DVR (\"NO FREE "
                                    "DVR LOGIN\"); add one (vistrand db add-user)")
                         .arg(key));
      } else if (row.free == 0) {
        warn(what + QStringLiteral("every login of DVR row %1 is taken (by %2): a running service holds "
                                   "them, or one stopped without giving them back; if none runs, release "
                                   "one (vistrand db release-user) or add one")
                        .arg(key)
                        .arg(row.takers.join(QStringLiteral(", "))));
      } else if (row.ip == dvr.address()) {
        // The address is tested again so that a row faulted above for its IP does not also get an
        // OK line.
        ok(what + QStringLiteral("DVR row %1 at %2, %3 login(s), %4 free")
                      .arg(key)
                      .arg(row.ip)
                      .arg(row.logins)
                      .arg(row.free));
      }
    }
  } catch (const Failure& failure) {
    fault(QStringLiteral("[database] connection: the DVR rows cannot be read: ") + failure.description());
  }
}

void ConfigurationCheck::checkPrivateFiles(const HostConfiguration& configuration) {
  const struct {
    const char* key;
    QString path;
  } files[] = {{"[database] key_file", configuration.keyFile},
               {"[workstations] secret_file", configuration.workstations.secretFile}};
  for (const auto& file : files) {
    if (file.path.isEmpty() || !QFileInfo(file.path).isReadable()) continue;  // said already
    try {
      // Refuses by throwing a Failure, whose description becomes the fault line.
      RequirePrivateFile(file.path, QStringLiteral("file"));
      ok(QString::fromLatin1(file.key) + QStringLiteral(": no other user may read or change it"));
    } catch (const Failure& failure) {
      fault(QString::fromLatin1(file.key) + QStringLiteral(": ") + failure.description());
    }
  }
  const QString& secretFile = configuration.workstations.secretFile;
  if (secretFile.isEmpty() || !QFileInfo(secretFile).isReadable()) return;
  try {
    // Asks for 32 bytes, more than run insists on, so a secret that run accepts can still be a
    // fault here. The content is overwritten as soon as its length is known to do.
    ReadSecretFile(secretFile, kShortestSoundSecretBytes).fill('\0');
    ok(QStringLiteral("[workstations] secret_file: holds a secret of %1 bytes or more")
           .arg(kShortestSoundSecretBytes));
  } catch (const Failure& failure) {
    // The suggested command passes this check: 48 random bytes become 64 base64 characters, twice
    // the 32 asked for.
    fault(
        QStringLiteral("[workstations] secret_file: ") + failure.description() +
        QStringLiteral(": write at least %1 random bytes (head -c 48 /dev/urandom | base64 > FILE) and give "
                       "the workstations the same")
            .arg(kShortestSoundSecretBytes));
  }
}

void ConfigurationCheck::checkDescriptors(const HostConfiguration& configuration) {
  const WorkstationSettings& ws = configuration.workstations;
  const SocketServerSettings defaults;
  const qint64 dvrs = static_cast<qint64>(configuration.dvrs.size());
  // Each DVR: its link and its workstation port; then every workstation slot full.
  const qint64 least = kProcessDescriptors + 2 * dvrs;
  // With 10 DVRs, 8 clients and 4 pending authentications each, least is 64 + 20 = 84 and most is
  // 84 + 10 * 12 = 204.
  const qint64 most =
      least + dvrs * (OrDefault(ws.maxClients, defaults.maxClients) +
                      OrDefault(ws.maxPendingAuthentications, defaults.maxPendingAuthentications));
  struct rlimit limit = {};
  // When the limit cannot be read there is nothing to compare, and no line is written.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  // An unlimited process is treated as having exactly what it needs; casting RLIM_INFINITY itself
  // could give a negative number and a false warning.
  const qint64 soft = limit.rlim_cur == RLIM_INFINITY ? most : static_cast<qint64>(limit.rlim_cur);
  const QString counts = QStringLiteral(
                             "the site needs %1 descriptors, %2 with every workstation slot taken; "
                             "the limit here is %3")
                             .arg(least)
                             .arg(most)
                             .arg(soft);
  // Measured against the full site, not the least: with the numbers above, a limit of 100 is
  // enough to start from but still warns.
  if (soft < most)
    warn(QStringLiteral("descriptors: ") + counts +
         QStringLiteral(" (ulimit -n): run the service with LimitNOFILE= at least %1 (the packaged unit "
                        "sets 65536; raise it in a drop-in, docs/operations.md, Descriptors)")
             .arg(most));
  else
    ok(QStringLiteral("descriptors: ") + counts);
}

}  // namespace vistrand::host
