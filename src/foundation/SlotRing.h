#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace vistrand {

// The ring of request slots behind a display window's queues. The writer puts
// a request into the slot at its index and moves on; the reader handles the
// slot at its index and moves on; both go round from slot 0 to the highest.
// A slot says itself whether it waits (IsEmpty) and how it is emptied
// (Clear), so a queue keeps the marker its slots have always had. The queue
// owns its slots and both indexes under their own names; the ring works on
// them.
template <typename Slots>
class SlotRing {
 public:
  using Slot = typename Slots::value_type;

  // (Not "slots": Qt defines it away.)
  SlotRing(Slots& ring, std::int16_t& in, std::int16_t& out) : slots_(ring), in_(in), out_(out) {}
  SlotRing(const SlotRing&) = delete;
  SlotRing& operator=(const SlotRing&) = delete;

  std::int16_t Highest() const { return static_cast<std::int16_t>(slots_.size() - 1); }
  std::int16_t Next(std::int16_t index) const {
    return index >= Highest() ? std::int16_t{0} : static_cast<std::int16_t>(index + 1);
  }

  // The slot the next request goes into; the ring is full while it still waits.
  Slot& ToWrite() const { return slots_.at(static_cast<std::size_t>(in_)); }
  bool Full() const { return !Stored().at(static_cast<std::size_t>(in_)).IsEmpty(); }
  void Put(Slot slot) {
    ToWrite() = std::move(slot);
    in_ = Next(in_);
  }

  // The oldest request, when one waits.
  Slot& ToRead() const { return slots_.at(static_cast<std::size_t>(out_)); }
  bool Waiting() const { return !Stored().at(static_cast<std::size_t>(out_)).IsEmpty(); }
  // Takes the oldest request off: its slot is empty before the caller acts on
  // it, so a failure while acting costs this request only.
  Slot Take() {
    Slot taken = ToRead();
    Skip();
    return taken;
  }
  // Empties the reader's slot in place and moves on.
  void Skip() {
    ToRead().Clear();
    out_ = Next(out_);
  }

  int WaitingCount() const {
    return static_cast<int>(
        std::count_if(Stored().begin(), Stored().end(), [](const Slot& slot) { return !slot.IsEmpty(); }));
  }
  // Every slot empty, both indexes at slot 0.
  void Clear() {
    if (Taken())
      for (Slot& slot : slots_) slot.Clear();
    in_ = out_ = 0;
  }
  // The waiting requests move to the start of the ring in their order (they
  // fill the slots from the reader's index on), the reader to slot 0.
  void MoveWaitingToStart() {
    const int waiting = WaitingCount();
    if (Taken()) std::rotate(slots_.begin(), slots_.begin() + out_, slots_.end());
    out_ = 0;
    in_ = static_cast<std::int16_t>(waiting % static_cast<int>(slots_.size()));
  }
  // A full ring of resizable slots grown to highest + 1 slots: the waiting
  // requests first, oldest at slot 0, the writer at the first new slot.
  void Grow(std::int16_t highest) {
    const auto oldSlots = static_cast<std::int16_t>(slots_.size());
    std::rotate(slots_.begin(), slots_.begin() + out_, slots_.end());
    slots_.resize(static_cast<std::size_t>(highest) + 1);
    out_ = 0;
    in_ = oldSlots;
  }

 private:
  // Reading goes through the const store, so that looking takes no deferred storage.
  const Slots& Stored() const { return slots_; }
  // Whether the slots hold storage at all (a DeferredSlots store may not yet).
  bool Taken() const {
    if constexpr (requires(const Slots& s) { s.Taken(); })
      return std::as_const(slots_).Taken();
    else
      return true;
  }

  Slots& slots_;
  std::int16_t& in_;
  std::int16_t& out_;
};

}  // namespace vistrand
