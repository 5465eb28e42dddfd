/*
 * Turns the clients file into an in-memory table of workstations and decides which command codes a
 * role may send. Reading is all or nothing: each line is checked in turn, its first fault is noted
 * and the loop goes on, so one failure reports the faulty lines together and no partly filled
 * table is returned. Lookups then go by workstation name or by certificate common name and hand
 * out pointers into the table.
 */
#include "components/socketserver/WorkstationClients.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

#include "components/socketserver/SecretFile.h"
#include "foundation/FailureTrap.h"

namespace vistrand {
namespace {

constexpr qint64 kLongestFile = 1024 * 1024;

}  // namespace

QString RoleName(WorkstationRole role) {
  return role == WorkstationRole::Administrator ? QStringLiteral("administrator")
                                                : QStringLiteral("operator");
}

// A code listed in neither group passes for both roles, so a new command meant for administrators
// must be added to the second group. For an operator, 50 gives true and 44 gives false.
bool RoleAllows(WorkstationRole role, std::int32_t code) {
  switch (code) {
    case 32:
    case 33:
    case 35:
    case 37:
    case 39:
    case 41:
    case 47:
    case 50:
      return true;
    case 31:
    case 34:
    case 36:
    case 38:
    case 40:
    case 44:
      return role == WorkstationRole::Administrator;
    default:
      // An unknown code does nothing but earn its NK; its own line says so.
      return true;
  }
}

WorkstationClients WorkstationClients::Read(const QString& path) {
  RequirePrivateFile(path, QStringLiteral("clients file"));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    Raise(QStringLiteral("the clients file ") + path + QStringLiteral(" cannot be read"));
  // Asking for one byte past the limit tells a file that is too long from one that just fits:
  // 1048576 bytes pass, 1048577 raise.
  QByteArray text = file.read(kLongestFile + 1);
  if (text.size() > kLongestFile)
    Raise(QStringLiteral("the clients file ") + path + QStringLiteral(" is longer than 1 MiB"));
  static const QRegularExpression kName(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
  WorkstationClients clients;
  QStringList faults;
  const QList<QByteArray> lines = text.split('\n');
  for (qsizetype n = 0; n < lines.size(); ++n) {
    const QByteArray line = lines[n].trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    // Runs of blanks and tabs collapse to one space first, so aligned columns still give three
    // fields, while a secret containing a blank gives four and is a fault.
    const QList<QByteArray> fields = line.simplified().split(' ');
    const QString where = QStringLiteral("line %1: ").arg(n + 1);
    if (fields.size() != 3) {
      faults << where + QStringLiteral("not NAME ROLE SECRET");
      continue;
    }
    WorkstationIdentity identity;
    identity.name = QString::fromLatin1(fields[0]);
    if (!kName.match(identity.name).hasMatch()) {
      faults << where + QStringLiteral("the name is not 1 to 64 letters, digits, '.', '_' or '-'");
      continue;
    }
    if (fields[1] == "administrator")
      identity.role = WorkstationRole::Administrator;
    else if (fields[1] != "operator") {
      faults << where +
                    QStringLiteral("the role of %1 is neither operator nor administrator").arg(identity.name);
      continue;
    }
    static const QByteArray kCertificate = "certificate:";
    // A third field with this prefix is always taken as a certificate name, and the identity's
    // secret then stays empty.
    if (fields[2].startsWith(kCertificate)) {
      identity.certificateName = QString::fromLatin1(fields[2].mid(kCertificate.size()));
      if (!kName.match(identity.certificateName).hasMatch()) {
        faults << where + QStringLiteral(
                              "the certificate name of %1 is not 1 to 64 letters, digits, '.', "
                              "'_' or '-'")
                              .arg(identity.name);
        continue;
      }
      // Common names must be unique because the lookup returns the first match in the hash's
      // unspecified order.
      if (clients.FindByCertificate(identity.certificateName)) {
        faults << where +
                      QStringLiteral("the certificate name %1 is given twice").arg(identity.certificateName);
        continue;
      }
    } else if (identity.secret = fields[2]; identity.secret.size() < kShortestSecretBytes) {
      faults << where + QStringLiteral("the secret of %1 holds fewer than %2 bytes")
                            .arg(identity.name)
                            .arg(kShortestSecretBytes);
      continue;
    }
    // Checked before the insert, which would silently replace the earlier workstation of that
    // name.
    if (clients.byName_.contains(identity.name)) {
      faults << where + QStringLiteral("%1 is named twice").arg(identity.name);
      continue;
    }
    clients.byName_.insert(identity.name, identity);
  }
  text.fill('\0');
  if (!faults.isEmpty()) {
    clients.Wipe();
    Raise(QStringLiteral("the clients file ") + path + QStringLiteral(": ") +
          faults.join(QStringLiteral("; ")));
  }
  if (clients.byName_.isEmpty())
    Raise(QStringLiteral("the clients file ") + path + QStringLiteral(" names no workstation"));
  return clients;
}

// The pointer refers to the table's own entry and is valid only until the table is wiped, changed
// or destroyed.
const WorkstationIdentity* WorkstationClients::Find(const QString& name) const {
  const auto it = byName_.constFind(name);
  return it == byName_.constEnd() ? nullptr : &*it;
}

const WorkstationIdentity* WorkstationClients::FindByCertificate(const QString& commonName) const {
  // Identities with a secret have an empty certificate name, so without this test an empty common
  // name would match one of them.
  if (commonName.isEmpty()) return nullptr;
  for (const WorkstationIdentity& identity : byName_)
    if (identity.certificateName == commonName) return &identity;
  return nullptr;
}

bool WorkstationClients::NamesCertificates() const {
  return std::any_of(byName_.cbegin(), byName_.cend(),
                     [](const WorkstationIdentity& identity) { return !identity.certificateName.isEmpty(); });
}

void WorkstationClients::Wipe() {
  for (WorkstationIdentity& identity : byName_) identity.secret.fill('\0');
  byName_.clear();
}

}  // namespace vistrand
