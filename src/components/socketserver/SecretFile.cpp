#include "components/socketserver/SecretFile.h"

#include <QFile>

#include "foundation/FailureTrap.h"

namespace vistrand {

QByteArray ReadSecretFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    Raise(QStringLiteral("the secret file ") + path + QStringLiteral(" cannot be read"));
  QByteArray secret = file.read(4096);
  while (!secret.isEmpty() &&
         (secret.endsWith('\n') || secret.endsWith('\r') || secret.endsWith(' ') || secret.endsWith('\t')))
    secret.chop(1);
  if (secret.size() < kShortestSecretBytes)
    Raise(QStringLiteral("the secret file ") + path + QStringLiteral(" holds fewer than ") +
          QString::number(kShortestSecretBytes) + QStringLiteral(" bytes"));
  return secret;
}

}  // namespace vistrand
