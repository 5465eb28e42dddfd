#pragma once

#include <QString>

#include "components/encryption/SecretKey.h"

namespace vistrand {

// The key file of the encryption object: one line, the base64 text of a
// 32-byte libsodium secretbox key. No key is built into the program.
class KeyFile {
 public:
  // VISTRAND_KEY_FILE when set, else "vistrand.key" in the program folder.
  static QString DefaultPath();

  // Writes a new random key to path, readable and writable by its owner only.
  // Raises a Failure when the file exists already or cannot be written.
  static void Create(const QString& path);

  // Reads the key; raises a Failure when the file is missing or holds no key.
  static SecretKey Read(const QString& path);
};

}  // namespace vistrand
