#pragma once

#include <QString>
#include <functional>

#include "com/ComObject.h"

namespace vistrand {

// The process-wide map from a ProgID to the creator of its object, standing
// in for creation by ProgID. Create raises a Failure for an unknown ProgID or
// when the creator fails; a creator may also return no object.
class ComponentFactory {
 public:
  using Creator = std::function<ComObjectPtr()>;

  static void Register(const QString& progId, Creator creator);
  static void Unregister(const QString& progId);
  static void UnregisterAll();
  static bool IsRegistered(const QString& progId);
  static ComObjectPtr Create(const QString& progId);

  template <typename T>
  static std::shared_ptr<T> CreateAs(const QString& progId) {
    return std::dynamic_pointer_cast<T>(Create(progId));
  }
};

}  // namespace vistrand
