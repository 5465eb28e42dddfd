#pragma once

#include <QHash>
#include <QString>
#include <limits>
#include <vector>

#include "foundation/Backoff.h"

namespace vistrand {

// Limits what a run of like events may cost, per key, in a table of bounded
// size. Log lines (refusals, a client's repeated errors, lost log entries)
// are kept to the first few and then one summary a period, with the number
// held back: one flood cannot fill a log. Refusals (a peer failing to
// authenticate) are free for the first few; each further try must wait, the
// wait growing through Backoff, so that an address that keeps failing is
// slowed down.
class RepeatLimiter {
 public:
  static constexpr qint64 kDefaultPeriodMs = 60000;
  static constexpr int kDefaultMaxKeys = 1024;

  // firstLines: how many lines of a key are written in a period before the rest are held back.
  explicit RepeatLimiter(qint64 periodMs = kDefaultPeriodMs, int maxKeys = kDefaultMaxKeys,
                         int firstLines = 1);

  // How refusals are limited.
  struct Refusals {
    static constexpr int kFree = 3;                           // refusals of an address before it waits
    static constexpr qint64 kForgetAfterMs = 10 * 60 * 1000;  // since its last one
    static constexpr int kFirstWaitMs = 1000;                 // after kFree refusals, doubling
    static constexpr int kLongestWaitMs = 60000;
  };
  static RepeatLimiter ForRefusals();

  struct Decision {
    bool write = false;   // write this line now
    qint64 heldBack = 0;  // like lines not written since the last one that was (for its summary)
  };
  // One more line of key at nowMs.
  Decision Note(const QString& key, qint64 nowMs);

  struct Summary {
    QString key;
    qint64 heldBack = 0;
  };
  // The keys whose held-back lines are due for their summary (a period has
  // passed since their last written line); each is then counted afresh.
  std::vector<Summary> TakeDue(qint64 nowMs);
  // No key is counted: nothing is held back, and nothing will be due.
  bool Empty() const { return entries_.isEmpty(); }
  // Whether TakeDue at nowMs would look at any key (touches no entry).
  bool AnyDue(qint64 nowMs) const { return !entries_.isEmpty() && nowMs >= nextDueMs_; }
  // Every key with held-back lines, due or not (the peer is gone, its counts are
  // said now or never); everything is then forgotten.
  std::vector<Summary> TakeAll();

  qint64 periodMs() const { return periodMs_; }

  // One more refusal of key (an address) at nowMs.
  void NoteRefusal(const QString& key, qint64 nowMs);
  // The key succeeded: its refusals are forgotten.
  void Forget(const QString& key);
  // Milliseconds before key may try again; 0 when it may try now.
  qint64 WaitBeforeNextTry(const QString& key, qint64 nowMs) const;
  int RefusalsOf(const QString& key) const;

 private:
  struct Entry {
    qint64 sinceMs = 0;  // lines: the first line written in the current period; refusals: the last one
    qint64 heldBack = 0;
    int count = 1;  // lines written in the current period; refusals since the key was last forgotten
  };
  // A new key's entry, room made for it first.
  QHash<QString, Entry>::iterator Add(const QString& key, qint64 nowMs, Entry made);
  void MakeRoom(qint64 nowMs);

  qint64 periodMs_;
  int maxKeys_;
  int firstLines_;
  Backoff::Settings waits_{Refusals::kFirstWaitMs, Refusals::kLongestWaitMs, 0};
  QHash<QString, Entry> entries_;
  // No key is due before this time: a look for due summaries before it (on
  // every command) touches no entry.
  qint64 nextDueMs_ = std::numeric_limits<qint64>::max();
};

}  // namespace vistrand
