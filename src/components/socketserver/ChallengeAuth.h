#pragma once

#include <QByteArray>
#include <optional>

namespace vistrand {

// The workstation challenge: the server sends a fresh nonce, the client
// answers HMAC-SHA256(secret, nonce). Nonce and answer travel as lower-case hex.
inline constexpr int kChallengeNonceBytes = 32;
inline constexpr char kAuthRecordTag[] = "AUTH";

QByteArray NewChallengeNonce();
QByteArray ChallengeAnswer(const QByteArray& secret, const QByteArray& nonce);
// Compares in constant time; false for an answer of the wrong length.
bool AnswerMatches(const QByteArray& expected, const QByteArray& answer);

// Record texts of the exchange: start, "AUTH", separator, value, end.
QByteArray AuthRecord(const QByteArray& value);
// The value of an AUTH record; nullopt when record is not one.
std::optional<QByteArray> AuthRecordValue(const QByteArray& record);

}  // namespace vistrand
