#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <ctime>
#include <functional>
#include <mutex>

namespace vistrand {

// Keeps the C library's local zone current without the look at the zone file
// it takes on every local-time conversion while TZ is unset (a stat of
// /etc/localtime for each one). TZ is set to name that file, which makes the
// C library keep what it read, and the file is looked at here instead, at most
// once every kLookIntervalMs: a file replaced, rewritten or linked to another
// zone is read again by the next conversion. A TZ that names a zone file is
// watched the same way; one that names a zone or a rule is left alone (the C
// library looks at no file for it). A part of the process object; TZ is as it
// found it once the part ends.
class LocalZoneWatch {
 public:
  static constexpr qint64 kLookIntervalMs = 1000;

  LocalZoneWatch();
  ~LocalZoneWatch();
  LocalZoneWatch(const LocalZoneWatch&) = delete;
  LocalZoneWatch& operator=(const LocalZoneWatch&) = delete;

  // Looks at the zone file when kLookIntervalMs have passed since the last look
  // (nowMs on the watch's clock); safe from any thread.
  void Refresh(qint64 nowMs);
  // The same at the watch's clock's now.
  void Refresh() { Refresh(clock_()); }
  // Milliseconds on a monotonic clock of the watch's own (the steady clock when
  // empty), so that the process's monotonic clock, which tests count readings
  // of, is not read for every local time. Set before the watch is used.
  void SetClock(std::function<qint64()> clock);

 private:
  // What tells one state of the zone file from another.
  struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    off_t size = 0;
    bool exists = false;
    bool operator==(const FileState& other) const;
  };
  static FileState Look(const QByteArray& path);
  // Takes TZ as it is now: the file it names, set to name /etc/localtime when unset.
  void Adopt();
  // The C library reads the file again only when TZ's text changes.
  void ReadAgain();

  std::function<qint64()> clock_;
  std::mutex looking_;
  std::atomic<qint64> lastLookMs_;
  QByteArray tz_;    // TZ's text as this part keeps it
  QByteArray file_;  // the zone file watched; empty for a zone or a rule
  FileState state_;
  bool setHere_ = false;  // TZ was unset and this part set it
};

}  // namespace vistrand
