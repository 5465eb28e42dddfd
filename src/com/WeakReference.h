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
  // The target, held for as long as the caller keeps what this returns (there
  // is no bare T&: it would outlive the hold). Raises when unset, naming the
  // reference when a name is given.
  std::shared_ptr<T> Held(QStringView name = {}) const {
    std::shared_ptr<T> target = target_.lock();
    if (!target)
      Raise(name.isEmpty() ? QStringLiteral("Object variable not set")
                           : QStringLiteral("Object variable not set: ") + name.toString());
    return target;
  }

 private:
  std::weak_ptr<T> target_;
};

}  // namespace vistrand
