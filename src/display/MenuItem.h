#pragma once

#include <QString>
#include <cstdint>

namespace vistrand {

// One entry of a menu table. "-" as Text marks a separator.
struct UDTMenuItem {
  std::int32_t ID = 0;  // command identifier: 100 + the entry's index
  QString Text;
};

}  // namespace vistrand
