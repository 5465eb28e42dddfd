/*
 * Appends log entries to files kept open between entries and reports the lost ones on standard
 * error. Append tries the file first, then tells the loss count of the failure or the success, so
 * a later write to one path can bring out losses held back for another. Files and losses have a
 * mutex each, never held together, so a slow standard error does not keep other threads from their
 * files.
 */
#include "foundation/LogState.h"

#include <algorithm>
#include <cstdio>

#include "foundation/Clock.h"
#include "foundation/ControlCharacters.h"
#include "foundation/FileModes.h"

namespace vistrand {
namespace {

void SayLost(const QString& path, qint64 count, const QString& state) {
  std::fprintf(stderr, "vistrand: log file %s: %lld log entries lost (%s)\n", qUtf8Printable(path),
               static_cast<long long>(count), qUtf8Printable(CaretEscaped(state)));
  std::fflush(stderr);
}

QString WhyNot(const KeptOpenFile& file) {
  const QString& why = file.ErrorString();
  return why.isEmpty() ? QStringLiteral("unknown error") : why;
}

}  // namespace

void LogState::Append(const QString& path, QByteArrayView bytes) {
  if (const QString why = files_.Append(path, bytes); !why.isEmpty()) {
    losses_.Lost(path, why);
    return;
  }
  losses_.Written();
}

void LogState::AppendOnce(const QString& path, QByteArrayView bytes) {
  KeptOpenFile file(path, kGroupReadableFile);
  if (!file.Open() || !file.Write(bytes))
    SayLost(path, 1, QStringLiteral("cannot write it: ") + WhyNot(file));
}

void LogState::LostEntries::Lost(const QString& path, const QString& why) {
  const std::lock_guard lock(mutex_);
  pending_.store(true, std::memory_order_relaxed);
  const RepeatLimiter::Decision decision = limiter_.Note(path, MonotonicMilliseconds());
  // The count adds this entry to those held back: 4 held back are said as 5 lost.
  if (decision.write) SayLost(path, decision.heldBack + 1, QStringLiteral("cannot write it: ") + why);
}

void LogState::LostEntries::Written() {
  // Until the first loss an entry costs one load here; pending_ is never cleared, so afterwards
  // each one takes the lock.
  if (!pending_.load(std::memory_order_relaxed)) return;
  const std::lock_guard lock(mutex_);
  for (const auto& due : limiter_.TakeDue(MonotonicMilliseconds()))
    SayLost(due.key, due.heldBack, QStringLiteral("written again now"));
}

QString LogState::LogFiles::Append(const QString& path, QByteArrayView bytes) {
  const std::lock_guard lock(mutex_);
  KeptOpenFile& file = Held(path);
  if (file.Open() && file.Write(bytes)) return {};
  QString why = WhyNot(file);
  // The closed file stays in the list, and the next entry for its path tries Open again.
  file.Close();
  return why;
}

// The caller holds mutex_ for as long as it uses the reference, since another call may erase the
// file.
KeptOpenFile& LogState::LogFiles::Held(const QString& path) {
  const auto found =
      std::find_if(files_.begin(), files_.end(), [&](const auto& file) { return file->Path() == path; });
  if (found != files_.end()) {
    // Moves the file found to the end: A, B, C with B found becomes A, C, B, leaving the longest
    // unused in front to be dropped first.
    if (found + 1 != files_.end()) std::rotate(found, found + 1, files_.end());
    return *files_.back();
  }
  if (files_.size() >= kHeld) files_.erase(files_.begin());
  files_.push_back(std::make_unique<KeptOpenFile>(path, kGroupReadableFile));
  return *files_.back();
}

}  // namespace vistrand
