#include "foundation/ProcessParts.h"

#include <cstdio>
#include <cstdlib>

namespace vistrand {
namespace {

// The one pointer to the process object: everything process-wide hangs from it.
std::atomic<ProcessParts*> current{nullptr};

}  // namespace

ProcessParts::ProcessParts() : outer_(current.exchange(this)) {}

ProcessParts::~ProcessParts() {
  DestroyParts();
  // Process objects end in the reverse order they were built.
  ProcessParts* expected = this;
  if (!current.compare_exchange_strong(expected, outer_)) {
    std::fprintf(stderr, "vistrand: a process object ended while one built after it still exists\n");
    std::abort();
  }
}

ProcessParts* ProcessParts::Current() { return current.load(std::memory_order_acquire); }

void ProcessParts::DestroyParts() {
  for (;;) {
    Slot* slot = nullptr;
    {
      const std::lock_guard lock(making_);
      const std::size_t count = count_.load(std::memory_order_relaxed);
      if (count == 0) return;
      slot = &slots_[count - 1];
      // Gone from view before its destructor runs: what it calls finds it no more.
      count_.store(count - 1, std::memory_order_release);
    }
    void* part = slot->part;
    void (*destroy)(void*) = slot->destroy;
    slot->key.store(nullptr, std::memory_order_relaxed);
    slot->part = nullptr;
    destroy(part);
  }
}

void* ProcessParts::FindKey(const void* key) const {
  const std::size_t count = count_.load(std::memory_order_acquire);
  for (std::size_t i = 0; i < count; ++i)
    if (slots_[i].key.load(std::memory_order_relaxed) == key) return slots_[i].part;
  return nullptr;
}

void* ProcessParts::Make(const void* key, void* (*make)(), void (*destroy)(void*)) {
  const std::lock_guard lock(making_);
  if (void* part = FindKey(key)) return part;
  // Made before its slot is taken: a part its constructor asks for takes the slot before it, and so outlives
  // it.
  void* part = make();
  const std::size_t count = count_.load(std::memory_order_relaxed);
  if (count == kCapacity) {
    std::fprintf(stderr, "vistrand: more than %zu kinds of process-wide state\n", kCapacity);
    std::abort();
  }
  Slot& slot = slots_[count];
  slot.part = part;
  slot.destroy = destroy;
  slot.key.store(key, std::memory_order_relaxed);
  count_.store(count + 1, std::memory_order_release);
  return slot.part;
}

void NoProcessObject() {
  std::fprintf(stderr,
               "vistrand: process-wide state asked for without a process object (the program's main builds "
               "one after the application object)\n");
  std::abort();
}

}  // namespace vistrand
