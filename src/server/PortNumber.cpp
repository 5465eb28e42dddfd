#include "server/PortNumber.h"

#include "foundation/FailureTrap.h"
#include "foundation/NumberText.h"

namespace vistrand {

std::uint16_t PortNumber(const QString& text) {
  const std::int32_t port = ToInteger32(text);
  if (port < 1 || port > 65535)
    Raise(QStringLiteral("Port ") + text + QStringLiteral(" is outside 1 to 65535"));
  return static_cast<std::uint16_t>(port);
}

}  // namespace vistrand
