#pragma once

#include <QObject>
#include <QTimer>
#include <cstddef>
#include <vector>

namespace vistrand {

class SharedTimer;

// The one tick of an interval that SharedTimer entries share. Each beat calls
// every entry started before it, in the order they were started; an entry
// stopped or destroyed during the beat is skipped, one started during it
// waits for the next beat. A handler that lets events run cannot start a
// second beat inside the first. Each entry knows its place, so that joining
// and leaving cost the same with ten thousand entries as with one (a queue
// may stop its timer while it is empty, and ten thousand windows closing
// must not walk the list once each).
class SharedTick : public QObject {
  Q_OBJECT

 public:
  explicit SharedTick(int intervalMs, QObject* parent = nullptr);
  ~SharedTick() override;

  // The process's tick of this interval (made on first use in the process
  // object's ticks, and gone with them), or nullptr when there is no
  // application object or no process object.
  static SharedTick* For(int intervalMs);

  void Join(SharedTimer& entry);
  void Leave(SharedTimer& entry);
  std::size_t Entries() const;
  bool IsTicking() const { return timer_.isActive(); }

  // The timer's handler, callable directly: one beat.
  void Beat();

 private:
  void Compact();

  std::vector<SharedTimer*> entries_;  // in the order started; null where one left
  std::size_t holes_ = 0;              // the nulls among them
  int beating_ = 0;
  QTimer timer_;
};

}  // namespace vistrand
