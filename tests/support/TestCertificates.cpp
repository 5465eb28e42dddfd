/*
 * Builds two self-signed CAs and two certificates signed by the first, by running the openssl
 * program in a temporary directory. The constructor does all the work, one command after another,
 * and the accessors only name the resulting files. ok() tells whether every command succeeded.
 */
#include "support/TestCertificates.h"

#include <QFile>
#include <QProcess>

namespace vistrand::test {

// File names in the arguments are relative to dir_, the working directory. A program that cannot
// start, runs past 60 seconds, crashes or returns a nonzero code gives false.
bool TestCertificates::openssl(const QStringList& arguments) const {
  QProcess process;
  process.setWorkingDirectory(dir_.path());
  process.start(QStringLiteral("openssl"), arguments);
  return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
         process.exitCode() == 0;
}

TestCertificates::TestCertificates() {
  const auto ca = [this](const QString& name, const QString& subject) {
    return openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                    QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                    QStringLiteral("2"), QStringLiteral("-subj"), subject, QStringLiteral("-keyout"),
                    name + QStringLiteral(".key"), QStringLiteral("-out"), name + QStringLiteral(".crt")});
  };
  // Takes two commands: a key with a signing request, then the certificate signed with ca.key. The
  // extension goes in a file of its own, since x509 takes it from there and not from the request.
  const auto signedBy = [this](const QString& name, const QString& subject, const QString& extension) {
    QFile ext(path(name + QStringLiteral(".ext")));
    if (!ext.open(QIODevice::WriteOnly)) return false;
    ext.write(extension.toUtf8() + '\n');
    ext.close();
    return openssl({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                    QStringLiteral("-nodes"), QStringLiteral("-subj"), subject, QStringLiteral("-keyout"),
                    name + QStringLiteral(".key"), QStringLiteral("-out"), name + QStringLiteral(".csr")}) &&
           openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                    name + QStringLiteral(".csr"), QStringLiteral("-CA"), QStringLiteral("ca.crt"),
                    QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                    name + QStringLiteral(".ext"), QStringLiteral("-out"), name + QStringLiteral(".crt")});
  };
  // The order matters: signedBy reads ca.crt and ca.key, so the CA comes first. The first failure
  // skips the remaining commands and leaves ok_ false.
  ok_ = dir_.isValid() && ca(QStringLiteral("ca"), QStringLiteral("/CN=vistrand test CA")) &&
        ca(QStringLiteral("other"), QStringLiteral("/CN=not the site's CA")) &&
        signedBy(QStringLiteral("server"), QStringLiteral("/CN=localhost"),
                 QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1")) &&
        signedBy(QStringLiteral("client"), QStringLiteral("/CN=desk-1"),
                 QStringLiteral("extendedKeyUsage=clientAuth"));
  if (ok_) {
    // Private keys are left readable and writable by their owner alone.
    for (const char* key : {"server.key", "client.key", "ca.key", "other.key"})
      QFile::setPermissions(path(QString::fromLatin1(key)), QFile::ReadOwner | QFile::WriteOwner);
  }
}

}  // namespace vistrand::test
