#pragma once

#include <cstddef>
#include <stdexcept>
#include <vector>

namespace vistrand {

// The slots of a request queue whose storage is taken the first time one is
// written: a display window that never queues a request (every hidden server
// window but the few an operator uses) never pays for the slots. Until then
// the store holds its number of slots, every one of them empty: reading one
// gives an empty slot, iterating it finds none that waits. Writing access
// (the non-const members) takes the storage.
template <typename Slot>
class DeferredSlots {
 public:
  using value_type = Slot;
  using iterator = Slot*;
  using const_iterator = const Slot*;

  explicit DeferredSlots(std::size_t count) : count_(count) {}

  std::size_t size() const { return count_; }
  bool Taken() const { return !slots_.empty(); }

  const Slot& operator[](std::size_t i) const { return Taken() ? slots_[i] : Empty(); }
  const Slot& at(std::size_t i) const { return Taken() ? slots_.at(i) : (Check(i), Empty()); }
  Slot& operator[](std::size_t i) { return Storage()[i]; }
  Slot& at(std::size_t i) { return Storage().at(i); }

  // Reading iteration covers the taken slots only: an untaken store has none that waits.
  const_iterator begin() const { return slots_.data(); }
  const_iterator end() const { return slots_.data() + slots_.size(); }
  iterator begin() { return Storage().data(); }
  iterator end() { return Storage().data() + slots_.size(); }

  void resize(std::size_t count) {
    Storage().resize(count);
    count_ = count;
  }

 private:
  static const Slot& Empty() {
    static const Slot empty{};
    return empty;
  }
  void Check(std::size_t i) const {
    if (i >= count_) throw std::out_of_range("DeferredSlots: slot index out of range");
  }
  std::vector<Slot>& Storage() {
    if (slots_.empty()) slots_.resize(count_);
    return slots_;
  }

  std::size_t count_;
  std::vector<Slot> slots_;
};

}  // namespace vistrand
