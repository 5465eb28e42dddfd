#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "host/HostConfiguration.h"

namespace vistrand {
class DatabaseConnection;
}

namespace vistrand::host {

// `vistrand check`: validates the configuration file, then tries what it
// names — the files it points at, the database and a TCP connection to every
// DVR (with connect, a log-in with a free login of its own, given back at
// once) — without blocking the event loop on a DVR. Each finding is one line: "OK ",
// "WARN " or "FAULT " followed by what was tried and what came of it.
class ConfigurationCheck : public QObject {
  Q_OBJECT
 public:
  ConfigurationCheck(QString path, int connectTimeoutMs, bool logIn = false, QObject* parent = nullptr);

  void start();
  const QStringList& lines() const { return lines_; }
  int faults() const { return faults_; }

 signals:
  void line(const QString& text);
  void finished(int faults);

 private:
  void ok(const QString& text);
  void warn(const QString& text);
  void fault(const QString& text);
  void add(const QString& text);
  void checkFiles(const HostConfiguration& configuration);
  // A trial listen on every DVR's workstation port: a port in use, or an
  // address this machine cannot listen on, is a fault (as it is for run).
  void checkListening(const HostConfiguration& configuration);
  // What an attacker on the site's network could use: weak or exposed tokens,
  // links in the clear (ConfigurationCheckSecurity.cpp).
  void checkSecurity(const HostConfiguration& configuration);
  void checkDatabase(const HostConfiguration& configuration);
  // What stops a site that the file alone does not show (ConfigurationCheckSite.cpp): each DVR
  // section's row, address and logins in the host database; key and secret files others may
  // read, a short secret; descriptors too few for the site.
  void checkDvrRows(const HostConfiguration& configuration);
  // A connection string naming several servers keeps only one that takes writes
  // (ConfigurationCheckReplicas.cpp).
  void checkReplicatedServers(const HostConfiguration& configuration);
  // Whether the host database's login procedures declare leases (ConfigurationCheckLeases.cpp).
  void checkLoginLeases(DatabaseConnection& connection);
  void checkPrivateFiles(const HostConfiguration& configuration);
  void checkDescriptors(const HostConfiguration& configuration);
  void probeDvrs(const HostConfiguration& configuration);
  // --connect (ConfigurationCheckLogIn.cpp): one log-in per DVR, its login taken and given back.
  void logInToDvrs(const HostConfiguration& configuration);
  void logInTo(const DvrSettings& dvr, const QString& keyFile);
  void probeDone();

  QString path_;
  int connectTimeoutMs_;
  bool logIn_;
  QStringList lines_;
  int faults_ = 0;
  int probesRunning_ = 0;
};

}  // namespace vistrand::host
