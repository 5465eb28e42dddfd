#pragma once

#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/KeptOpenFile.h"
#include "foundation/RepeatLimiter.h"

namespace vistrand {

// What the logs keep between entries, a part of the process object: the files
// held open and the entries that could not be written. Every entry of every
// thread passes here.
class LogState {
 public:
  // Appends one entry's bytes to the file of path; a loss is said on standard error.
  void Append(const QString& path, QByteArrayView bytes);

  // Without a process object (an entry written as the program ends): the file
  // opened for this entry alone, a loss said at once.
  static void AppendOnce(const QString& path, QByteArrayView bytes);

 private:
  // Entries that could not be written are said on standard error (the journal
  // under systemd), at most once a minute per file, with how many were lost.
  class LostEntries {
   public:
    void Lost(const QString& path, const QString& why);
    // After an entry was written: the losses held back since the last notice, once their minute is up.
    void Written();

   private:
    std::mutex mutex_;
    std::atomic<bool> pending_{false};
    RepeatLimiter limiter_;
  };

  // The log files held open, the most recently written last. A handful of paths
  // are ever written (the main, service and audit logs, a Location elsewhere);
  // the bound closes those of paths no longer in use (a location changed).
  class LogFiles {
   public:
    // Empty when the bytes were appended, else why not.
    QString Append(const QString& path, QByteArrayView bytes);

   private:
    KeptOpenFile& Held(const QString& path);
    static constexpr std::size_t kHeld = 8;
    std::mutex mutex_;
    std::vector<std::unique_ptr<KeptOpenFile>> files_;
  };

  LogFiles files_;
  LostEntries losses_;
};

}  // namespace vistrand
