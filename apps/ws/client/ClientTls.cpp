/*
 * Builds the TLS settings of a client link from Qt's defaults, requiring TLS 1.2 or later and a
 * verified peer. An empty file name skips its step; a named file without usable content raises.
 */
#include "client/ClientTls.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>

#include "components/socketserver/TlsConfiguration.h"
#include "foundation/FailureTrap.h"

namespace vistrand::ws {

QSslConfiguration ClientTlsConfiguration(const QString& caFile, const QString& certificateFile) {
  if (!QSslSocket::supportsSsl())
    Raise(QStringLiteral("Qt has no TLS backend here (the OpenSSL plug-in is missing)"));
  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  configuration.setProtocol(QSsl::TlsV1_2OrLater);
  configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
  if (!caFile.isEmpty()) {
    const QList<QSslCertificate> authorities =
        QSslCertificate::fromData(ReadPemFile(caFile, QStringLiteral("CA file")));
    if (authorities.isEmpty())
      Raise(QStringLiteral("the CA file ") + caFile + QStringLiteral(" holds no PEM certificate"));
    // Replaces the default authorities, so a server signed by another CA fails verification.
    configuration.setCaCertificates(authorities);
  }
  if (!certificateFile.isEmpty()) {
    QByteArray pem = ReadPemFile(certificateFile, QStringLiteral("certificate file"));
    const QList<QSslCertificate> chain = QSslCertificate::fromData(pem);
    const QSslKey key = PemPrivateKey(pem);
    // The chain and key are parsed first, because this overwrites the key text in the buffer. The
    // check below needs only the parsed objects.
    pem.fill('\0');
    if (chain.isEmpty() || key.isNull())
      Raise(QStringLiteral("the file ") + certificateFile +
            QStringLiteral(" does not hold a PEM certificate and its unencrypted key"));
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
  }
  return configuration;
}

}  // namespace vistrand::ws
