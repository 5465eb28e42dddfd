#pragma once

#include <QHash>
#include <QString>
#include <limits>
#include <vector>

namespace vistrand {

// Keeps a run of like log lines (refusals, a client's repeated errors, lost
// log entries) to the first one and then one summary a period, with the
// number held back: one flood cannot fill a log. Lines are alike when they
// share a key; the number of keys it remembers is bounded.
class RepeatLimiter {
 public:
  static constexpr qint64 kDefaultPeriodMs = 60000;
  static constexpr int kDefaultMaxKeys = 1024;

  // firstLines: how many lines of a key are written in a period before the rest are held back.
  explicit RepeatLimiter(qint64 periodMs = kDefaultPeriodMs, int maxKeys = kDefaultMaxKeys,
                         int firstLines = 1);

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

  qint64 periodMs() const { return periodMs_; }

 private:
  struct Entry {
    qint64 lastWrittenMs = 0;  // the first line written in the current period
    qint64 heldBack = 0;
    int written = 1;  // lines written in the current period
  };
  void MakeRoom(qint64 nowMs);

  qint64 periodMs_;
  int maxKeys_;
  int firstLines_;
  QHash<QString, Entry> entries_;
  // No key is due before this time: a look for due summaries before it (on
  // every command) touches no entry.
  qint64 nextDueMs_ = std::numeric_limits<qint64>::max();
};

}  // namespace vistrand
