#pragma once

#include <QString>
#include <cstdint>

namespace vistrand {

// A TCP port from a configuration text: numeric like the platform's integer
// conversion, 1 to 65535. Raises a Failure for any other text.
std::uint16_t PortNumber(const QString& text);

}  // namespace vistrand
