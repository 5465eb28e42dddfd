/*
 * Checks the permissions of a secret's file and reads the secret, as two separate steps that the
 * caller combines.
 */
#include "components/socketserver/SecretFile.h"

#include <QFile>
#include <QFileInfo>

#include "foundation/FailureTrap.h"

namespace vistrand {

void RequirePrivateFile(const QString& path, const QString& what) {
  const QFileInfo info(path);
  // Reading by the group is accepted. A file that does not exist passes, and the later reading
  // reports it.
  if (info.exists() && (info.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::WriteGroup)))
    Raise(QStringLiteral("the ") + what + u' ' + path +
          QStringLiteral(" may be read or changed by other users; chmod 0640 or 0600 it"));
}

QByteArray ReadSecretFile(const QString& path, int shortestBytes, const QString& what) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    Raise(QStringLiteral("the ") + what + u' ' + path + QStringLiteral(" cannot be read"));
  // Bytes beyond the first 4096 are ignored.
  QByteArray secret = file.read(4096);
  while (!secret.isEmpty() &&
         (secret.endsWith('\n') || secret.endsWith('\r') || secret.endsWith(' ') || secret.endsWith('\t')))
    secret.chop(1);
  // The length counts after trimming, so 15 characters and a line end are too short for a minimum
  // of 16.
  if (secret.size() < shortestBytes) {
    secret.fill('\0');
    Raise(QStringLiteral("the ") + what + u' ' + path + QStringLiteral(" holds fewer than ") +
          QString::number(shortestBytes) + QStringLiteral(" bytes"));
  }
  return secret;
}

}  // namespace vistrand
