#include "foundation/LocalZoneWatch.h"

#include <sys/stat.h>

#include <chrono>
#include <limits>

namespace vistrand {
namespace {

constexpr char kSystemZoneFile[] = "/etc/localtime";
constexpr qint64 kNeverLooked = std::numeric_limits<qint64>::min();

qint64 SteadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

bool LocalZoneWatch::FileState::operator==(const FileState& other) const {
  return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

LocalZoneWatch::LocalZoneWatch() : clock_(SteadyMilliseconds), lastLookMs_(kNeverLooked) {
  const std::lock_guard lock(looking_);
  Adopt();
}

LocalZoneWatch::~LocalZoneWatch() {
  if (!setHere_ || qgetenv("TZ") != tz_) return;
  qunsetenv("TZ");
  ::tzset();
}

void LocalZoneWatch::SetClock(std::function<qint64()> clock) {
  clock_ = clock ? std::move(clock) : std::function<qint64()>(SteadyMilliseconds);
}

void LocalZoneWatch::Adopt() {
  setHere_ = false;
  if (!qEnvironmentVariableIsSet("TZ")) {
    // The C library's own default, named, so that it stops looking at it for every conversion.
    qputenv("TZ", QByteArray(":") + kSystemZoneFile);
    setHere_ = true;
  }
  tz_ = qgetenv("TZ");
  const QByteArray path = tz_.startsWith(':') ? tz_.mid(1) : tz_;
  file_ = path.startsWith('/') ? path : QByteArray();
  if (file_.isEmpty()) return;
  state_ = Look(file_);
  ReadAgain();  // what the C library holds is then no older than the state kept
}

void LocalZoneWatch::Refresh(qint64 nowMs) {
  const qint64 last = lastLookMs_.load(std::memory_order_relaxed);
  if (last != kNeverLooked && nowMs >= last && nowMs - last < kLookIntervalMs) return;
  const std::unique_lock lock(looking_, std::try_to_lock);
  if (!lock.owns_lock()) return;  // another thread looks now
  lastLookMs_.store(nowMs, std::memory_order_relaxed);
  if (qgetenv("TZ") != tz_) {
    Adopt();  // someone else set TZ: the zone it names now
    return;
  }
  if (file_.isEmpty()) return;
  const FileState now = Look(file_);
  if (now == state_) return;
  state_ = now;
  ReadAgain();
}

LocalZoneWatch::FileState LocalZoneWatch::Look(const QByteArray& path) {
  struct stat status {};
  if (::stat(path.constData(), &status) != 0) return {};
  return {status.st_dev, status.st_ino, status.st_mtim, status.st_size, true};
}

void LocalZoneWatch::ReadAgain() {
  // Another spelling of the same file ("/./etc/localtime"), then TZ's own again.
  qputenv("TZ", QByteArray(":/.") + file_);
  ::tzset();
  qputenv("TZ", tz_);
  ::tzset();
}

}  // namespace vistrand
