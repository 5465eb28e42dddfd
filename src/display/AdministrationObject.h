#pragma once

#include <QString>
#include <cstdint>

namespace vistrand {

// The host's administration window, which the window's administration button
// brings up when one is set.
class AdministrationObject {
 public:
  virtual ~AdministrationObject() = default;
  virtual void Callback(const QString& sSource, std::int32_t lID, const QString& sCommand) = 0;
};

}  // namespace vistrand
