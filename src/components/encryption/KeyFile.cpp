/*
 * Finds, creates and reads the file that holds the secretbox key. Create() writes the base64 line
 * that Read() later accepts, and both raise on failure, so a caller never gets a partial key.
 */
#include "components/encryption/KeyFile.h"

#include <QByteArray>
#include <QFile>

#include "foundation/FailureTrap.h"
#include "foundation/ProgramFolder.h"

namespace vistrand {
namespace {

// A wiped copy of the key text, whatever way the reading ends.
struct WipedBytes {
  QByteArray bytes;
  ~WipedBytes() {
    if (!bytes.isEmpty()) sodium_memzero(bytes.data(), static_cast<std::size_t>(bytes.size()));
  }
};

}  // namespace

QString KeyFile::DefaultPath() {
  const QString fromEnvironment = qEnvironmentVariable("VISTRAND_KEY_FILE");
  // A variable that is set but empty counts as not set.
  if (!fromEnvironment.isEmpty()) return fromEnvironment;
  return JoinPath(ProgramFolder(), QStringLiteral("vistrand.key"));
}

void KeyFile::Create(const QString& path) {
  if (sodium_init() < 0) Raise(QStringLiteral("libsodium cannot be initialised"));
  QFile file(path);
  // NewOnly keeps an existing key from being overwritten, which would make every password sealed
  // with it unreadable. The permissions are given at creation, so the file is at no moment open to
  // others.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    Raise(QStringLiteral("cannot create the key file %1: %2").arg(path, file.errorString()));
  SecretKey key;
  randombytes_buf(key.data(), SecretKey::kSize);
  WipedBytes text{QByteArray(reinterpret_cast<const char*>(key.data()), SecretKey::kSize).toBase64()};
  text.bytes.append('\n');
  // The flush brings out errors of buffered writing, such as a full disk. The partial file is
  // removed, or NewOnly would refuse the next attempt.
  if (file.write(text.bytes) != text.bytes.size() || !file.flush()) {
    file.remove();
    Raise(QStringLiteral("cannot write the key file %1").arg(path));
  }
}

SecretKey KeyFile::Read(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    Raise(QStringLiteral("cannot read the key file %1: %2").arg(path, file.errorString()));
  // A key file is one short line; anything much longer is not one.
  const WipedBytes text{file.read(256).trimmed()};
  auto decoded = QByteArray::fromBase64Encoding(text.bytes, QByteArray::AbortOnBase64DecodingErrors);
  const WipedBytes raw{decoded.decoded};
  // The 32 key bytes take 44 base64 characters. The exact size must be checked before the copy
  // below, which fills a fixed array.
  if (!decoded || raw.bytes.size() != static_cast<qsizetype>(SecretKey::kSize))
    Raise(QStringLiteral("the key file %1 holds no key").arg(path));
  SecretKey key;
  std::copy(raw.bytes.begin(), raw.bytes.end(), key.data());
  return key;
}

}  // namespace vistrand
