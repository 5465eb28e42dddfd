/*
 * Tries the things a start depends on by using each once: the key file, the database schema, the
 * clients file, the TLS files and the listening address. A Failure raised on the way becomes the
 * text to report, and an empty optional means no fault. The functions share no state, so a caller
 * may run them in any order and collect several faults.
 */
#include "host/StartPreconditions.h"

#include <QHostAddress>
#include <QTcpServer>

#include "components/encryption/KeyFile.h"
#include "components/socketserver/TlsConfiguration.h"
#include "components/socketserver/WorkstationClients.h"
#include "foundation/FailureTrap.h"
#include "hostdb/ConnectionString.h"
#include "hostdb/DatabaseBackendFactory.h"
#include "hostdb/DatabaseSchema.h"

namespace vistrand::host {

std::optional<QString> KeyFileFault(const QString& path) {
  try {
    // What is read is dropped at once; all that counts is whether Read() raises.
    KeyFile::Read(path);
    return std::nullopt;
  } catch (const Failure& failure) {
    return failure.description();
  }
}

std::optional<QString> SchemaFault(const QString& connectionString) {
  const ConnectionString connection = ConnectionString::Parse(connectionString);
  if (connection.kind() == ConnectionString::Kind::None) return std::nullopt;
  std::unique_ptr<DatabaseBackend> backend;
  // Opening and checking have a try block each, because their failures mean different things: one
  // that comes from opening is passed over, one from the version check is the answer.
  try {
    backend = OpenDatabaseBackend(connection, BackendOpenMode::ExistingDatabase);
  } catch (const Failure&) {
    return std::nullopt;
  }
  try {
    CheckSchemaVersion(*backend);
    return std::nullopt;
  } catch (const Failure& failure) {
    return failure.description();
  }
}

std::optional<QString> ClientsFileFault(const QString& path, const QString& tlsCaFile) {
  if (path.isEmpty()) return std::nullopt;
  try {
    WorkstationClients clients = WorkstationClients::Read(path);
    // Asked before Wipe(), which then runs ahead of both returns; the message below needs only the
    // path.
    const bool unverified = clients.NamesCertificates() && tlsCaFile.isEmpty();
    clients.Wipe();
    if (unverified)
      return QStringLiteral("the clients file ") + path +
             QStringLiteral(" names workstations by certificate, which needs [workstations] tls_ca_file");
    return std::nullopt;
  } catch (const Failure& failure) {
    return failure.description();
  }
}

std::optional<QString> WorkstationTlsFault(const QString& certificateFile, const QString& keyFile,
                                           const QString& caFile) {
  // An empty certificate path means TLS is off, and the key and CA paths are then not looked at.
  if (certificateFile.isEmpty()) return std::nullopt;
  try {
    ServerTlsConfiguration({certificateFile, keyFile, caFile});
    return std::nullopt;
  } catch (const Failure& failure) {
    return failure.description();
  }
}

std::optional<QString> ListenFault(const QString& address, std::uint16_t port) {
  QHostAddress host;
  if (!host.setAddress(address)) return QStringLiteral("\"%1\" is not an IP address").arg(address);
  // The same listen the socket component makes, so the trial fails where the component would.
  QTcpServer trial;
  // With port 0 the system picks a free port, so the trial then says nothing about a particular
  // one.
  if (!trial.listen(host, port))
    return QStringLiteral("cannot listen on %1:%2, %3").arg(address).arg(port).arg(trial.errorString());
  trial.close();
  return std::nullopt;
}

}  // namespace vistrand::host
