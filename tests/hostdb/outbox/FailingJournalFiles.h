#pragma once

#include <QString>

namespace vistrand::test {

// A disk that fails on demand: while it lives, SQLite opens every file
// through a shim over the real default file system, and the files whose path
// begins with `prefix` fail every write and flush (SQLITE_IOERR) while
// Fail(true) holds. Reads and everything else go to the real files.
class FailingJournalFiles {
 public:
  explicit FailingJournalFiles(const QString& prefix);
  ~FailingJournalFiles();
  FailingJournalFiles(const FailingJournalFiles&) = delete;
  FailingJournalFiles& operator=(const FailingJournalFiles&) = delete;

  void Fail(bool failing);
};

}  // namespace vistrand::test
