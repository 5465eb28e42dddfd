#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace vistrand::takeover {

// The site the takeover runs on: a database of its own on a PostgreSQL
// server, N DVR rows with one login each (on loopback addresses 127.45.0.1
// and up, one port), and two hosts configured for all of them, each in its
// own program folder with its own workstation ports and the same key.
struct TakeoverSite {
  QString server;  // libpq connection string of the server (its database is only connected to)
  QString folder;
  int dvrs = 10;
  int leaseSeconds = 0;  // login_lease_seconds of both hosts; 0 leaves the default
  quint16 dvrPort = 0;
  quint16 dvrListenBasePort = 0;  // the hosts' workstation ports: 2 × dvrs from here
  QString userName = QStringLiteral("takeover");
  QString password = QStringLiteral("takeover-pass");

  QString databaseName;            // made by Create
  QString connection;              // the site's database, for the hosts
  std::vector<std::int32_t> keys;  // the DVR rows, in order
  QStringList hosts;               // as Create was given them

  static QString DvrAddress(int i);
  static QString DvrLogicalName(int i) { return QStringLiteral("Vistrand-") + QString::number(i); }
  QString HostFolder(const QString& host) const;
  // The workstation port of host's server object for DVR i (the hosts in the order Create was given them).
  quint16 ListenPort(const QString& host, int i) const;

  // Makes the database (schema and procedures), its rows, the key file and
  // both hosts' folders and configurations. Raises a Failure that says what
  // went wrong.
  void Create(const QStringList& hostNames);
  // Drops the database made by Create (every host stopped first); false when it cannot.
  bool Drop() const;
};

}  // namespace vistrand::takeover
