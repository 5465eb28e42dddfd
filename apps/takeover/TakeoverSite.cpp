/*
 * Sets up and removes the site for a takeover run: a PostgreSQL database, a key file and one
 * configuration folder per host. Create works in dependency order: the database comes first, then
 * the key that encrypts the login password, then the DVR rows, whose ids go into the hosts'
 * configurations. The struct's fields carry the results forward, so ListenPort gives the right
 * port only once hosts is set, and Drop relies on the databaseName that Create chose. Failed steps
 * in Create raise, while Drop reports by its return value.
 */
#include "takeover/TakeoverSite.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "components/encryption/EncryptionObject.h"
#include "components/encryption/KeyFile.h"
#include "foundation/FailureTrap.h"
#include "hostdb/DatabaseAdministration.h"

namespace vistrand::takeover {
namespace {

// One statement on the server's own database (CREATE / DROP DATABASE cannot run in a procedure); the
// server's message when it fails, "" when it ran.
QString RunOnServer(const QString& server, const QString& sql) {
  // libpq hands back a connection object even when connecting failed, so PQfinish below runs on
  // both paths. The error text is copied into failure before the object that owns it is freed.
  PGconn* connection = PQconnectdb(server.toUtf8().constData());
  QString failure;
  if (PQstatus(connection) != CONNECTION_OK) {
    failure = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
  } else {
    PGresult* result = PQexec(connection, sql.toUtf8().constData());
    if (PQresultStatus(result) != PGRES_COMMAND_OK)
      failure = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    PQclear(result);
  }
  PQfinish(connection);
  return failure;
}

// Replaces what an earlier run left at path. A write that takes fewer bytes than text holds raises
// just as a failed open does.
void WriteFile(const QString& path, const QByteArray& text) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
    Raise(QStringLiteral("cannot write ") + path);
}

}  // namespace

QString TakeoverSite::DvrAddress(int i) {
  return QStringLiteral("127.45.%1.%2").arg(i / 250).arg(i % 250 + 1);
}

QString TakeoverSite::HostFolder(const QString& host) const { return QDir(folder).filePath(host); }

// Each host has a block of dvrs ports, in the order of hosts. With base 20000 and 10 DVRs, DVR 3
// of the second host gets 20000 + 1 * 10 + 3 = 20013. The host must be in hosts, as indexOf gives
// -1 otherwise.
quint16 TakeoverSite::ListenPort(const QString& host, int i) const {
  return quint16(dvrListenBasePort + hosts.indexOf(host) * dvrs + i);
}

void TakeoverSite::Create(const QStringList& hostNames) {
  if (!QDir().mkpath(folder)) Raise(QStringLiteral("cannot make ") + folder);
  // The process id keeps runs going on at the same time on one machine from choosing the same
  // name.
  databaseName = QStringLiteral("vistrand_takeover_") + QString::number(::getpid());
  if (const QString failure = RunOnServer(server, QStringLiteral("CREATE DATABASE ") + databaseName);
      !failure.isEmpty())
    Raise(QStringLiteral("cannot make the database ") + databaseName + QStringLiteral(": ") + failure);
  connection = server + QStringLiteral(" dbname=") + databaseName;
  DatabaseAdministration::InitializeDatabase(connection);

  const QString keyPath = QDir(folder).filePath(QStringLiteral("vistrand.key"));
  QFile::remove(keyPath);
  KeyFile::Create(keyPath);
  // Encrypted once with the new key; each DVR's login row stores this same text, which the hosts
  // read with the key file named in their configuration.
  const QString stored = EncryptionObject(keyPath).Encrypt(password);
  DatabaseAdministration database(connection);
  keys.clear();
  for (int i = 0; i < dvrs; ++i) {
    keys.push_back(database.AddDvr(DvrAddress(i), QStringLiteral("Takeover DVR ") + QString::number(i),
                                   QStringLiteral("T") + QString::number(i)));
    database.AddUser(keys.back(), userName, stored);
  }

  // Must be set before the loop, since ListenPort looks the host up here.
  hosts = hostNames;
  for (const QString& host : hosts) {
    const QString hostFolder = HostFolder(host);
    if (!QDir().mkpath(hostFolder)) Raise(QStringLiteral("cannot make ") + hostFolder);
    QString text = QStringLiteral("[database]\nconnection=\"%1\"\nkey_file=%2\n").arg(connection, keyPath);
    for (int i = 0; i < dvrs; ++i) {
      text += QStringLiteral(
                  "[dvr.d%1]\naddress=%2\ncommand_port=%3\nlive_port=%3\nlisten_port=%4\nindex=%1\n"
                  "name=Takeover DVR %1\nconfig_key=%5\n")
                  .arg(i)
                  .arg(DvrAddress(i))
                  .arg(dvrPort)
                  .arg(ListenPort(host, i))
                  .arg(keys[static_cast<std::size_t>(i)]);
      // Appended inside the DVR loop, so the line falls in the section of the DVR just written.
      if (leaseSeconds > 0) text += QStringLiteral("login_lease_seconds=%1\n").arg(leaseSeconds);
    }
    WriteFile(QDir(hostFolder).filePath(QStringLiteral("vistrand.ini")), text.toUtf8());
  }
}

bool TakeoverSite::Drop() const {
  // No name means Create never came to making a database. After a failed CREATE the name is set,
  // and IF EXISTS lets the drop succeed all the same.
  if (databaseName.isEmpty()) return true;
  return RunOnServer(server, QStringLiteral("DROP DATABASE IF EXISTS ") + databaseName).isEmpty();
}

}  // namespace vistrand::takeover
