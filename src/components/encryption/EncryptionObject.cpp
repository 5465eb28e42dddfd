/*
 * Seals and opens stored passwords with libsodium's secretbox, in the layout nonce, authentication
 * tag, ciphertext, all as base64. Both directions take the key from Key(), which loads it on
 * demand and shares it between threads. Encrypt() builds the layout in one buffer, and Decrypt()
 * checks the length before it takes the same layout apart.
 */
#include "components/encryption/EncryptionObject.h"

#include <sodium.h>

#include <QByteArray>

#include "com/ComponentFactory.h"
#include "com/Decryption.h"
#include "components/encryption/KeyFile.h"
#include "foundation/FailureTrap.h"

namespace vistrand {
namespace {

// With a 24-byte nonce and a 16-byte tag, an 8-byte password becomes 48 bytes, or 64 base64
// characters.
constexpr qsizetype kNonceSize = crypto_secretbox_NONCEBYTES;
constexpr qsizetype kMacSize = crypto_secretbox_MACBYTES;

}  // namespace

EncryptionObject::EncryptionObject(QString keyFilePath) : keyFilePath_(std::move(keyFilePath)) {
  // sodium_init() may be called repeatedly; only a negative result is a failure.
  if (sodium_init() < 0) Raise(QStringLiteral("libsodium cannot be initialised"));
}

void EncryptionObject::Register(const QString& keyFilePath) {
  const auto object = std::make_shared<EncryptionObject>(keyFilePath);
  ComponentFactory::Register(kEncryptionProgId, [object] { return object; });
}

const SecretKey& EncryptionObject::Key() {
  // The lock covers the file reading, so two first users cannot both fill key_. The reference
  // stays valid after unlocking because key_ is never replaced once set.
  std::lock_guard lock(keyMutex_);
  if (!key_) key_.emplace(KeyFile::Read(keyFilePath_));
  return *key_;
}

QVariant EncryptionObject::Decrypt(const QString& text) {
  const auto decoded =
      QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  const QByteArray& sealed = decoded.decoded;
  // Exactly 40 bytes is valid: that is the sealed form of an empty password.
  if (!decoded || sealed.size() < kNonceSize + kMacSize)
    Raise(QStringLiteral("the stored password is not in the encrypted form"));
  const SecretKey& key = Key();
  QByteArray clear(sealed.size() - kNonceSize - kMacSize, Qt::Uninitialized);
  const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
  // The tag is verified before anything is decrypted, so a failure must raise before the
  // uninitialised buffer is read.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()), nonce + kNonceSize,
                                 static_cast<unsigned long long>(sealed.size() - kNonceSize), nonce,
                                 key.data()) != 0)
    Raise(QStringLiteral("the stored password cannot be decrypted: wrong key or damaged text"));
  const QString result = QString::fromUtf8(clear);
  sodium_memzero(clear.data(), static_cast<std::size_t>(clear.size()));
  return result;
}

QString EncryptionObject::Encrypt(const QString& clearText) {
  // Fetching the key first means that a missing key raises before a UTF-8 copy of the password
  // exists.
  const SecretKey& key = Key();
  QByteArray clear = clearText.toUtf8();
  QByteArray sealed(kNonceSize + kMacSize + clear.size(), Qt::Uninitialized);
  auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
  // A nonce must not repeat under one key. As it is random, the same password gives a different
  // text each time, so stored texts cannot be compared.
  randombytes_buf(nonce, kNonceSize);
  crypto_secretbox_easy(nonce + kNonceSize, reinterpret_cast<const unsigned char*>(clear.constData()),
                        static_cast<unsigned long long>(clear.size()), nonce, key.data());
  sodium_memzero(clear.data(), static_cast<std::size_t>(clear.size()));
  return QString::fromLatin1(sealed.toBase64());
}

}  // namespace vistrand
