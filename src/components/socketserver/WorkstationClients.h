#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>

namespace vistrand {

// What an authenticated workstation may do. An operator watches and asks for
// video; an administrator also changes the server object (its DVR, debug
// modes, time zone, reset, record rates) and speaks for the host (44).
enum class WorkstationRole { Operator, Administrator };

QString RoleName(WorkstationRole role);
// Whether role may send the command of code.
bool RoleAllows(WorkstationRole role, std::int32_t code);

// One line of the clients file: a workstation's name, its role, and its own
// secret or the common name of the client certificate that identifies it.
struct WorkstationIdentity {
  QString name;
  WorkstationRole role = WorkstationRole::Operator;
  QByteArray secret;
  QString certificateName;
};

// The clients file: one workstation a line, `NAME ROLE SECRET` or
// `NAME ROLE certificate:COMMON-NAME`, fields separated by blanks; `#` begins
// a comment line. NAME is 1 to 64 letters, digits, '.', '_' or '-'; ROLE is
// operator or administrator; SECRET at least 16 bytes without blanks;
// COMMON-NAME like NAME. The format is in docs/workstation-protocol.md.
class WorkstationClients {
 public:
  // Reads path; raises a Failure naming the file and every faulty line (never
  // a secret) when it cannot be read, may be read by others, or has a fault.
  static WorkstationClients Read(const QString& path);

  // The workstation of that name; nullptr when there is none.
  const WorkstationIdentity* Find(const QString& name) const;
  // The workstation its client certificate's common name identifies; nullptr when there is none.
  const WorkstationIdentity* FindByCertificate(const QString& commonName) const;
  // Whether a line names a workstation by its certificate (TLS with client certificates is then needed).
  bool NamesCertificates() const;
  int size() const { return static_cast<int>(byName_.size()); }
  void Wipe();

 private:
  QHash<QString, WorkstationIdentity> byName_;
};

}  // namespace vistrand
