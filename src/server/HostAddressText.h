#pragma once

#include <QString>

namespace vistrand {

// True when text names a host: an IPv4 address in dotted decimal (four
// numbers 0 to 255), an IPv6 address, or a DNS host name (labels of letters,
// digits and hyphens, 1 to 63 characters each, not beginning or ending with a
// hyphen, 253 characters in all, the last label not all digits).
bool IsHostNameOrAddress(const QString& text);

}  // namespace vistrand
