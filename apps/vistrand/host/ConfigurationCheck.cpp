/*
 * Runs the whole check from one call of start(): the checks of files, ports, database and limits
 * run there one after another, then the DVR probes carry on in the event loop. Each check hands
 * its findings to ok(), warn() or fault(), which end in add(), so lines_ and the line signal carry
 * the same texts in the same order. probesRunning_ counts what is still out, and whoever brings it
 * to zero sends finished() with the number of faults. Listeners must be connected before start(),
 * because lines, and without probes finished() too, are sent during the call.
 */
#include "host/ConfigurationCheck.h"

#include <QFileInfo>

#include "foundation/FailureTrap.h"
#include "host/HostConfigurationReader.h"
#include "host/StartPreconditions.h"
#include "host/TcpReachabilityProbe.h"
#include "hostdb/DatabaseConnection.h"

namespace vistrand::host {

ConfigurationCheck::ConfigurationCheck(QString path, int connectTimeoutMs, bool logIn, QObject* parent)
    : QObject(parent), path_(std::move(path)), connectTimeoutMs_(connectTimeoutMs), logIn_(logIn) {}

// Faults in the reading do not end the check: the later steps work on whatever configuration came
// back, so one run can show faults of several kinds.
void ConfigurationCheck::start() {
  const ConfigurationReading reading = ReadHostConfiguration(path_);
  for (const QString& text : reading.faults) fault(text);
  for (const QString& text : reading.warnings) warn(text);
  if (reading.ok())
    ok(QStringLiteral("%1: %2 DVR section(s) read").arg(path_).arg(reading.configuration.dvrs.size()));
  checkFiles(reading.configuration);
  checkListening(reading.configuration);
  checkSecurity(reading.configuration);
  checkPrivateFiles(reading.configuration);
  checkDescriptors(reading.configuration);
  checkDatabase(reading.configuration);
  // Held while the probes start, so that one finishing at once cannot end the check early.
  ++probesRunning_;
  // Logins are taken only when the reading is ok; otherwise a check that was asked to log in falls
  // back to plain TCP probes.
  if (logIn_ && reading.ok())
    logInToDvrs(reading.configuration);
  else
    probeDvrs(reading.configuration);
  // Gives up start()'s own count. With two DVRs whose probes are still out, the counter goes from
  // 3 to 2 here and the second answer brings it to 0; with no probe started it goes from 1 to 0
  // and finished() is sent from here.
  probeDone();
}

void ConfigurationCheck::checkFiles(const HostConfiguration& configuration) {
  const struct {
    const char* key;
    QString path;
  } files[] = {{"[database] key_file", configuration.keyFile},
               {"[workstations] secret_file", configuration.workstations.secretFile},
               {"[metrics] token_file", configuration.metrics.tokenFile},
               {"[time_zones] registry_export_file", configuration.timeZones.registryExportFile}};
  for (const auto& file : files) {
    // An empty path means the entry is not set, which gives no line at all.
    if (file.path.isEmpty()) continue;
    const QFileInfo info(file.path);
    const QString key = QString::fromLatin1(file.key);
    if (!info.isFile() || !info.isReadable()) {
      fault(QStringLiteral("%1: %2 is not a readable file").arg(key, file.path));
      continue;
    }
    ok(QStringLiteral("%1: %2 is readable").arg(key, file.path));
  }
  // An unreadable key file already has its fault from the loop above; trying its content too would
  // count one cause twice.
  if (configuration.keyFile.isEmpty() || !QFileInfo(configuration.keyFile).isReadable()) return;
  if (const auto why = KeyFileFault(configuration.keyFile))
    fault(QStringLiteral("[database] key_file: ") + *why);
  else
    ok(QStringLiteral("[database] key_file: holds a key"));
}

void ConfigurationCheck::checkListening(const HostConfiguration& configuration) {
  const QString& address = configuration.workstations.listenAddress;
  for (const DvrSettings& dvr : configuration.dvrs) {
    if (dvr.listenPort() == 0) continue;  // a fault of the section, reported already
    const QString what = QStringLiteral("[%1] listen_port: ").arg(dvr.section);
    if (const auto why = ListenFault(address, dvr.listenPort()))
      fault(what + *why);
    else
      ok(what + QStringLiteral("workstations can be served on %1:%2").arg(address).arg(dvr.listenPort()));
  }
  const MetricsSettings& metrics = configuration.metrics;
  if (!metrics.enabled()) return;
  if (const auto why = ListenFault(metrics.listenAddress, metrics.port))
    fault(QStringLiteral("[metrics] port: ") + *why);
  else
    ok(QStringLiteral("[metrics] port: metrics can be served on %1:%2")
           .arg(metrics.listenAddress)
           .arg(metrics.port));
}

void ConfigurationCheck::checkDatabase(const HostConfiguration& configuration) {
  if (configuration.databaseConnection.isEmpty()) return;
  // Needs only the connection string, so its finding appears even when the opening below fails.
  checkReplicatedServers(configuration);
  DatabaseConnection connection;
  try {
    connection.OpenOrFail(configuration.databaseConnection);
    ok(QStringLiteral("[database] connection: %1 opened, schema version known")
           .arg(connection.Description()));
  } catch (const Failure& failure) {
    fault(QStringLiteral("[database] connection: ") + failure.description());
    // The lease and row checks need the same database, so they are left out once it could not be
    // opened.
    return;
  }
  checkLoginLeases(connection);
  checkDvrRows(configuration);
}

void ConfigurationCheck::probeDvrs(const HostConfiguration& configuration) {
  for (const DvrSettings& dvr : configuration.dvrs) {
    auto* probe = new TcpReachabilityProbe(this);
    const QString what = QStringLiteral("[%1] DVR %2 at %3:%4")
                             .arg(dvr.section, dvr.name(), dvr.address())
                             .arg(dvr.livePort());
    // The lambda holds its own copy of the text, because the loop's string is gone by the time a
    // probe answers from the event loop.
    connect(probe, &TcpReachabilityProbe::finished, this,
            [this, probe, what](bool reachable, const QString& detail) {
              if (reachable)
                ok(what + QStringLiteral(": ") + detail);
              else
                fault(what + QStringLiteral(": ") + detail);
              // The probe is still in the middle of sending its signal, so it may only be deleted
              // later.
              probe->deleteLater();
              probeDone();
            });
    ++probesRunning_;
    probe->start(dvr.address(), dvr.livePort(), connectTimeoutMs_);
  }
}

void ConfigurationCheck::probeDone() {
  if (--probesRunning_ == 0) emit finished(faults_);
}

// The three prefixes are padded to six characters, so that the texts line up below each other.
void ConfigurationCheck::ok(const QString& text) { add(QStringLiteral("OK    ") + text); }
void ConfigurationCheck::warn(const QString& text) { add(QStringLiteral("WARN  ") + text); }
// Only this one raises the count that finished() reports; a warning leaves it as it is.
void ConfigurationCheck::fault(const QString& text) {
  ++faults_;
  add(QStringLiteral("FAULT ") + text);
}

void ConfigurationCheck::add(const QString& text) {
  lines_ << text;
  emit line(text);
}

}  // namespace vistrand::host
