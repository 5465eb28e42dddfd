#include "client/ClientTls.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>

#include "foundation/FailureTrap.h"

namespace vistrand::ws {
namespace {

QByteArray ReadPem(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    Raise(QStringLiteral("the file ") + path + QStringLiteral(" cannot be read"));
  return file.read(1024 * 1024);
}

}  // namespace

QSslConfiguration ClientTlsConfiguration(const QString& caFile, const QString& certificateFile) {
  if (!QSslSocket::supportsSsl())
    Raise(QStringLiteral("Qt has no TLS backend here (the OpenSSL plug-in is missing)"));
  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  configuration.setProtocol(QSsl::TlsV1_2OrLater);
  configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
  if (!caFile.isEmpty()) {
    const QList<QSslCertificate> authorities = QSslCertificate::fromData(ReadPem(caFile));
    if (authorities.isEmpty())
      Raise(QStringLiteral("the CA file ") + caFile + QStringLiteral(" holds no PEM certificate"));
    configuration.setCaCertificates(authorities);
  }
  if (!certificateFile.isEmpty()) {
    QByteArray pem = ReadPem(certificateFile);
    const QList<QSslCertificate> chain = QSslCertificate::fromData(pem);
    QSslKey key(pem, QSsl::Rsa);
    if (key.isNull()) key = QSslKey(pem, QSsl::Ec);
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
