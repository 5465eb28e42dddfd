#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>

namespace vistrand {

// One address per type, which names it in a registry of parts; it holds nothing.
template <class T>
inline constexpr char kTypeKey = 0;
template <class T>
const void* TypeKey() {
  return &kTypeKey<T>;
}

// The process-wide state and its one owner. Each program's main builds its
// process object (VistrandProcess where server objects run, a ProcessParts of
// its own in the other programs) after the application object and lets it go
// before; a test builds its own, so that two in a row share nothing. A layer
// reaches its piece through ProcessPart<T>() without naming the layers above.
//
// The owner makes the parts it lists in that order and destroys them in
// reverse, so each part outlives every part made after it; a part nobody
// listed is made on first use (and so goes before the listed ones). A process
// object built while another exists stands in for it until it ends.
class ProcessParts {
 public:
  ProcessParts();
  virtual ~ProcessParts();
  ProcessParts(const ProcessParts&) = delete;
  ProcessParts& operator=(const ProcessParts&) = delete;

  // The process object in place, or null before the first and after the last.
  static ProcessParts* Current();

  // This object's T, made on first use.
  template <class T>
  T& Get() {
    if (T* part = Find<T>()) return *part;
    return *static_cast<T*>(Make(
        TypeKey<T>(), [] { return static_cast<void*>(new T()); },
        [](void* part) { delete static_cast<T*>(part); }));
  }

  // This object's T if it was made and is not yet destroyed, else null.
  template <class T>
  T* Find() const {
    return static_cast<T*>(FindKey(TypeKey<T>()));
  }

 protected:
  // The parts, newest first; a part made meanwhile (by a destructor) goes too.
  // The destructor calls it; an owner whose teardown must come first calls it
  // at the end of its own destructor.
  void DestroyParts();

 private:
  void* FindKey(const void* key) const;
  void* Make(const void* key, void* (*make)(), void (*destroy)(void*));

  // Worker threads read the parts while the event loop may make one: a slot is
  // written whole before the count takes it in, and never moves.
  struct Slot {
    std::atomic<const void*> key{nullptr};
    void* part = nullptr;
    void (*destroy)(void*) = nullptr;
  };
  static constexpr std::size_t kCapacity = 64;
  std::array<Slot, kCapacity> slots_;
  std::atomic<std::size_t> count_{0};
  std::recursive_mutex making_;  // a part's constructor may make another
  ProcessParts* outer_ = nullptr;
};

// The current process object's T, made on first use. Without a process object
// the program stops with a line on standard error: it is a fault of the
// program's main (or the test's), never of its input.
[[noreturn]] void NoProcessObject();
template <class T>
T& ProcessPart() {
  ProcessParts* process = ProcessParts::Current();
  if (!process) NoProcessObject();
  return process->Get<T>();
}

// The current process object's T if there is one and it was made, else null:
// for what may run before the process object or after it (a clock read, a log
// line), which then does without.
template <class T>
T* FindProcessPart() {
  const ProcessParts* process = ProcessParts::Current();
  return process ? process->Find<T>() : nullptr;
}

}  // namespace vistrand
