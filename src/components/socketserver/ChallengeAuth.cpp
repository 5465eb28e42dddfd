/*
 * Makes the nonce, computes and compares the keyed answer, and wraps or unwraps values as AUTH
 * records. Nonce and answer are raw bytes here and AuthRecord() inserts its value unchanged, so
 * the conversion to and from hex is left to the callers.
 */
#include "components/socketserver/ChallengeAuth.h"

#include <sodium.h>

#include "foundation/Constants.h"
#include "foundation/FailureTrap.h"

namespace vistrand {
namespace {
void RequireSodium() {
  if (sodium_init() < 0) Raise(QStringLiteral("libsodium could not be initialised"));
}
}  // namespace

QByteArray NewChallengeNonce() {
  RequireSodium();
  QByteArray nonce(kChallengeNonceBytes, '\0');
  randombytes_buf(nonce.data(), static_cast<size_t>(nonce.size()));
  return nonce;
}

QByteArray ChallengeAnswer(const QByteArray& secret, const QByteArray& nonce) {
  RequireSodium();
  QByteArray mac(crypto_auth_hmacsha256_BYTES, '\0');
  crypto_auth_hmacsha256_state state;
  // The multi-part functions are used because they take a secret of any length; the one-shot call
  // expects a 32-byte key.
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(secret.constData()),
                              static_cast<size_t>(secret.size()));
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(nonce.constData()),
                                static_cast<unsigned long long>(nonce.size()));
  crypto_auth_hmacsha256_final(&state, reinterpret_cast<unsigned char*>(mac.data()));
  // The state is derived from the secret, so it is wiped after use.
  sodium_memzero(&state, sizeof state);
  return mac;
}

bool AnswerMatches(const QByteArray& expected, const QByteArray& answer) {
  // The sizes must agree first, since sodium_memcmp() reads the same count from both sides. Two
  // empty values do not count as a match.
  if (expected.size() != answer.size() || expected.isEmpty()) return false;
  return sodium_memcmp(expected.constData(), answer.constData(), static_cast<size_t>(expected.size())) == 0;
}

QByteArray AuthRecord(const QByteArray& value) {
  QByteArray record;
  record.append(kRecordStart).append(kAuthRecordTag).append(kFieldSeparator).append(value).append(kRecordEnd);
  return record;
}

std::optional<QByteArray> AuthRecordValue(const QByteArray& record) {
  const QByteArray head = QByteArray(1, kRecordStart) + kAuthRecordTag + kFieldSeparator;
  if (!record.startsWith(head) || !record.endsWith(kRecordEnd)) return std::nullopt;
  // The last 1 is the end character. A 64-character value makes a 71-byte record: 6 bytes of head,
  // the value, and the end.
  return record.mid(head.size(), record.size() - head.size() - 1);
}

}  // namespace vistrand
