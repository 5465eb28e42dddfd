#pragma once

#include <QString>
#include <QVariant>

#include "components/encryption/KeyFile.h"
#include "foundation/HostObject.h"

namespace vistrand {

// The encryption object "Ashlock.Orvinta": the DVR passwords stored in the
// host database, sealed with libsodium's secretbox under the key of a key file.
// The stored text is the base64 of the 24-byte nonce followed by the box.
class EncryptionObject : public HostObject {
 public:
  explicit EncryptionObject(QString keyFilePath);

  // Registers the creator under "Ashlock.Orvinta"; the objects it creates use
  // that key file. Registering again replaces the key file (a host that reads
  // the key file's path from its configuration registers it so).
  static void Register(const QString& keyFilePath = KeyFile::DefaultPath());

  // The clear text. A wrong key, a damaged text or a missing key raises a
  // Failure (the caller's trap logs it), never a wrong result.
  QVariant Decrypt(const QString& text) override;
  // The stored form of a clear text, under a fresh random nonce each time.
  QString Encrypt(const QString& clearText);

 private:
  QString keyFilePath_;
};

}  // namespace vistrand
