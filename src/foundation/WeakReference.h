#pragma once

#include <QString>
#include <cstddef>
#include <memory>

#include "foundation/FailureTrap.h"

namespace vistrand {

// A reference from an object to the one that owns it or sits above it (a
// display window to its server object): it never keeps that object alive, and
// reads as not set once the object has gone. A call through an unset reference
// raises a Failure, as a call on Nothing would, for the caller's trap.
template <typename T>
class WeakReference {
 public:
  WeakReference() = default;
  WeakReference(std::nullptr_t) {}
  template <typename U>
  WeakReference(const std::shared_ptr<U>& target) : target_(target) {}

  explicit operator bool() const { return !target_.expired(); }
  friend bool operator==(const WeakReference& reference, std::nullptr_t) { return !reference; }

  std::shared_ptr<T> lock() const { return target_.lock(); }
  void reset() { target_.reset(); }

  // The target held for the rest of the full expression.
  std::shared_ptr<T> operator->() const { return Held(); }
  // The target; the caller relies on its owners keeping it while the reference is used.
  T& operator*() const { return *Held(); }

 private:
  std::shared_ptr<T> Held() const {
    std::shared_ptr<T> target = target_.lock();
    if (!target) Raise(QStringLiteral("Object variable not set"));
    return target;
  }

  std::weak_ptr<T> target_;
};

}  // namespace vistrand
