#pragma once

#include <QString>
#include <QTemporaryDir>

namespace vistrand::test {

// Certificates made with openssl for one test: a CA, a server certificate for
// localhost and 127.0.0.1 that it signed, a client certificate it signed, and
// a second CA that signed nothing. Empty paths when openssl is missing.
class TestCertificates {
 public:
  TestCertificates();
  bool ok() const { return ok_; }
  QString ca() const { return path(u"ca.crt"); }
  QString serverCertificate() const { return path(u"server.crt"); }
  QString serverKey() const { return path(u"server.key"); }
  QString clientCertificate() const { return path(u"client.crt"); }
  QString clientKey() const { return path(u"client.key"); }
  QString otherCa() const { return path(u"other.crt"); }

 private:
  QString path(QStringView name) const { return dir_.filePath(name.toString()); }
  bool openssl(const QStringList& arguments) const;
  QTemporaryDir dir_;
  bool ok_ = false;
};

}  // namespace vistrand::test
