#pragma once

#include <QDateTime>
#include <QString>

namespace vistrand {

// What the start found of the outbox journal.
struct JournalStartCheck {
  enum class Outcome {
    Usable,    // it opens, reads and takes a write (or was made now)
    SetAside,  // it was corrupt: renamed to asidePath, and a fresh one made
    Refused,   // it cannot be used: the service must not start
  };
  Outcome outcome = Outcome::Usable;
  QString problem;    // SQLite's words for what is wrong
  QString asidePath;  // SetAside: where the corrupt journal is now (its -wal beside it)
};

// Looks at the journal before the service uses it: it must open, pass a quick
// check of its pages and take a write. A corrupt one (not a database, a page
// that fails the check) is renamed aside with its -wal, as path +
// ".corrupt-" + the UTC time, and a fresh one is made; anything else refuses
// the start. No connection of the process may have the journal open yet.
JournalStartCheck CheckJournalAtStart(const QString& path, const QDateTime& now);

}  // namespace vistrand
