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
// second beat inside the first.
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

  std::vector<SharedTimer*> entries_;  // null where one left during a beat
  int beating_ = 0;
  bool holes_ = false;
  QTimer timer_;
};

}  // namespace vistrand
