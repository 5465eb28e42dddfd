#pragma once

#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

namespace vistrand {

// Where a listener's TLS comes from: its certificate (PEM, the chain after
// it), its private key (PEM, unencrypted, readable by the service alone) and,
// to require client certificates, the CA that signs them.
struct TlsFiles {
  QString certificateFile;
  QString keyFile;
  QString caFile;
  bool enabled() const { return !certificateFile.isEmpty(); }
};

// The server side of TLS from files: TLS 1.2 or later, the certificate and
// key, and with a CA file peers that must show a certificate it signed.
// Raises a Failure naming the file (never the key) that cannot serve, and
// when Qt has no TLS backend.
QSslConfiguration ServerTlsConfiguration(const TlsFiles& files);

// The PEM text of a certificate or key file (at most 1 MiB); raises naming it as what.
QByteArray ReadPemFile(const QString& path, const QString& what);
// The unencrypted RSA or EC key in pem; a null key when it holds none.
QSslKey PemPrivateKey(const QByteArray& pem);

}  // namespace vistrand
