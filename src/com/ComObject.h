#pragma once

#include <memory>

namespace vistrand {

// Base of every object that the component factory creates or that a host
// hands over; reference counted like the objects it stands for.
class ComObject {
 public:
  virtual ~ComObject() = default;
};

using ComObjectPtr = std::shared_ptr<ComObject>;

}  // namespace vistrand
