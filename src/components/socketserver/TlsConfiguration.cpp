/*
 * Builds the listener's QSslConfiguration from PEM files. The certificate chain is read first,
 * then the private key, then the CA file if one is named, and the first file that is unusable
 * raises, so a caller never receives a half-filled configuration.
 */
#include "components/socketserver/TlsConfiguration.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>

#include "components/socketserver/SecretFile.h"
#include "foundation/FailureTrap.h"

namespace vistrand {
QByteArray ReadPemFile(const QString& path, const QString& what) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    Raise(QStringLiteral("the ") + what + u' ' + path + QStringLiteral(" cannot be read"));
  return file.read(1024 * 1024);
}

// QSslKey has to be told the algorithm: RSA is tried first, and EC only when that gives a null
// key.
QSslKey PemPrivateKey(const QByteArray& pem) {
  QSslKey key(pem, QSsl::Rsa);
  return key.isNull() ? QSslKey(pem, QSsl::Ec) : key;
}

QSslConfiguration ServerTlsConfiguration(const TlsFiles& files) {
  if (!QSslSocket::supportsSsl())
    Raise(QStringLiteral("Qt has no TLS backend here (the OpenSSL plug-in is missing)"));
  const QList<QSslCertificate> chain =
      QSslCertificate::fromData(ReadPemFile(files.certificateFile, QStringLiteral("certificate file")));
  if (chain.isEmpty() || chain.first().isNull())
    Raise(QStringLiteral("the certificate file ") + files.certificateFile +
          QStringLiteral(" holds no PEM certificate"));
  RequirePrivateFile(files.keyFile, QStringLiteral("key file"));
  QByteArray pem = ReadPemFile(files.keyFile, QStringLiteral("key file"));
  const QSslKey key = PemPrivateKey(pem);
  // Overwritten before the null check, since that check may raise and leave the function.
  pem.fill('\0');
  if (key.isNull())
    Raise(QStringLiteral("the key file ") + files.keyFile +
          QStringLiteral(" holds no unencrypted PEM key (RSA or EC)"));
  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  configuration.setProtocol(QSsl::TlsV1_2OrLater);
  configuration.setLocalCertificateChain(chain);
  configuration.setPrivateKey(key);
  // The CA file alone decides whether clients need a certificate; without one they are not
  // verified.
  if (files.caFile.isEmpty()) {
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
  } else {
    const QList<QSslCertificate> authorities =
        QSslCertificate::fromData(ReadPemFile(files.caFile, QStringLiteral("CA file")));
    if (authorities.isEmpty())
      Raise(QStringLiteral("the CA file ") + files.caFile + QStringLiteral(" holds no PEM certificate"));
    // Replaces the default CA list, so a certificate from a public authority does not pass.
    configuration.setCaCertificates(authorities);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
  }
  return configuration;
}

}  // namespace vistrand
