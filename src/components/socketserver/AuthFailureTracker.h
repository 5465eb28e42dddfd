#pragma once

#include <QHash>
#include <QString>
#include <cstdint>

namespace vistrand {

// Remembers failed authentications per peer address so that an address that
// keeps failing is slowed down: after a few failures each further attempt
// has to wait, the wait doubling with every failure up to a ceiling.
class AuthFailureTracker {
 public:
  static constexpr int kFreeFailures = 3;
  static constexpr qint64 kFirstWaitMs = 1000;
  static constexpr qint64 kLongestWaitMs = 60000;
  static constexpr qint64 kForgetAfterMs = 10 * 60 * 1000;
  static constexpr int kMaxAddresses = 1024;

  void RecordFailure(const QString& address, qint64 nowMs);
  void RecordSuccess(const QString& address);
  // Milliseconds before address may try again; 0 when it may try now.
  qint64 WaitBeforeNextTry(const QString& address, qint64 nowMs) const;
  int Failures(const QString& address) const;

 private:
  struct Entry {
    int failures = 0;
    qint64 lastFailureMs = 0;
  };
  void ForgetOld(qint64 nowMs);
  QHash<QString, Entry> entries_;
};

}  // namespace vistrand
