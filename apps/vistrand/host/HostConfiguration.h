#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "host/DvrSettings.h"

namespace vistrand::host {

// The workstation side of every server object's socket component. Zero means
// "the component's own default".
struct WorkstationSettings {
  QString listenAddress = QStringLiteral("127.0.0.1");
  QString secretFile;
  QString clientsFile;         // each workstation's own secret and role, instead of secretFile
  QString tlsCertificateFile;  // TLS on the link when set
  QString tlsKeyFile;
  QString tlsCaFile;  // client certificates required, signed by this CA
  qint64 maxRecordBytes = 0;
  qint64 maxClients = 0;
  qint64 outputCapBytes = 0;
  qint64 authDeadlineMs = 0;
  qint64 maxPendingAuthentications = 0;
  qint64 maxPendingPerAddress = 0;
};

// Where the time-zone table comes from: generated with ICU, or read from a
// registry export file.
struct TimeZoneSettings {
  enum class Source { Icu, RegistryExport };
  Source source = Source::Icu;
  QString registryExportFile;
};

// The Prometheus metrics endpoint: off unless the [metrics] section gives a port.
struct MetricsSettings {
  bool enabled() const { return port != 0; }
  QString listenAddress = QStringLiteral("127.0.0.1");
  quint16 port = 0;
  QString tokenFile;           // bearer token a scraper must send; required off loopback
  QString tlsCertificateFile;  // HTTPS when set, with tlsKeyFile
  QString tlsKeyFile;
};

// How large HostEvents.log may grow before it is renamed aside, and how many
// such older files are kept.
struct EventLogLimits {
  qint64 maxBytes = 10 * 1024 * 1024;
  int keptFiles = 4;
};

// Everything the built-in host reads from its configuration file.
struct HostConfiguration {
  QString path;
  QString databaseConnection;  // handed to the server objects through the database object
  QString keyFile;             // key of the encryption object
  WorkstationSettings workstations;
  TimeZoneSettings timeZones;
  MetricsSettings metrics;
  int closeTimeoutSeconds = 60;  // bound on the closing handshake at shutdown
  int shareGraceSeconds =
      10;  // how long a DVR served by no host waits before a host beyond its share takes it
  EventLogLimits eventLog;
  std::vector<DvrSettings> dvrs;
};

// A configuration file as read: the configuration, what is wrong with it
// (each fault stops `vistrand run`), and what looks doubtful but is accepted.
struct ConfigurationReading {
  HostConfiguration configuration;
  QStringList faults;
  QStringList warnings;
  bool ok() const { return faults.isEmpty(); }
};

}  // namespace vistrand::host
