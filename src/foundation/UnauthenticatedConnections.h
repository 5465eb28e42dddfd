#pragma once

namespace vistrand {

// The connections of the whole process that have not yet authenticated
// (workstations still to answer their challenge, metrics scrapes, status
// readers), capped together, so that peers who never authenticate can never
// take the descriptors that the DVR links, the database and the logs need:
// each listener has limits of its own, but a hundred DVR ports times their
// limits would exceed the process's descriptors.
class UnauthenticatedConnections {
 public:
  explicit UnauthenticatedConnections(int limit) : limit_(limit) {}

  // The process's count, capped at half of its soft RLIMIT_NOFILE as read at first use by the process object.
  static UnauthenticatedConnections& Process();

  // One more connection, or false (nothing taken) when the cap is reached.
  bool TryTake() {
    if (count_ >= limit_) return false;
    ++count_;
    return true;
  }
  void Give() {
    if (count_ > 0) --count_;
  }
  int Count() const { return count_; }
  int Limit() const { return limit_; }

 private:
  int limit_;
  int count_ = 0;
};

// A connection's place in an UnauthenticatedConnections count, given back when
// it authenticates (Release) or goes (destruction).
class UnauthenticatedSlot {
 public:
  UnauthenticatedSlot() = default;
  explicit UnauthenticatedSlot(UnauthenticatedConnections* count) : count_(count) {}
  ~UnauthenticatedSlot() { Release(); }
  UnauthenticatedSlot(UnauthenticatedSlot&& other) noexcept : count_(other.count_) { other.count_ = nullptr; }
  UnauthenticatedSlot& operator=(UnauthenticatedSlot&& other) noexcept {
    if (this != &other) {
      Release();
      count_ = other.count_;
      other.count_ = nullptr;
    }
    return *this;
  }
  UnauthenticatedSlot(const UnauthenticatedSlot&) = delete;
  UnauthenticatedSlot& operator=(const UnauthenticatedSlot&) = delete;

  void Release() {
    if (count_) count_->Give();
    count_ = nullptr;
  }
  bool Held() const { return count_ != nullptr; }

 private:
  UnauthenticatedConnections* count_ = nullptr;
};

}  // namespace vistrand
