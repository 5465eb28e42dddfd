#pragma once

#include <QString>
#include <QVariant>
#include <mutex>
#include <optional>

#include "com/HostObject.h"
#include "components/encryption/KeyFile.h"

namespace vistrand {

// The encryption object "Ashlock.Orvinta": the DVR passwords stored in the
// host database, sealed with libsodium's secretbox under the key of a key file.
// The stored text is the base64 of the 24-byte nonce followed by the box.
// The key is read from its file once, at the first use that finds it, and kept
// in locked memory: a later decryption (a login taken over hours after the
// start) needs neither the file nor a free descriptor.
class EncryptionObject : public HostObject {
 public:
  explicit EncryptionObject(QString keyFilePath);

  // Registers one object under "Ashlock.Orvinta", the one every creation
  // gives, with that key file. Registering again replaces it with an object of
  // the new key file (a host that reads the key file's path from its
  // configuration registers it so).
  static void Register(const QString& keyFilePath = KeyFile::DefaultPath());

  // The clear text. A wrong key, a damaged text or a missing key raises a
  // Failure (the caller's trap logs it), never a wrong result.
  QVariant Decrypt(const QString& text) override;
  // The stored form of a clear text, under a fresh random nonce each time.
  QString Encrypt(const QString& clearText);

 private:
  // The key, read on first use; raises while the file cannot be read.
  const SecretKey& Key();

  QString keyFilePath_;
  std::mutex keyMutex_;
  std::optional<SecretKey> key_;
};

}  // namespace vistrand
