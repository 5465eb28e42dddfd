#pragma once

#include <source_location>

namespace vistrand {

// What a late-bound call on a member that the object does not offer raises:
// the platform's description, with the line of the member that was called.
[[noreturn]] void RaiseMemberNotOffered(const char* member,
                                        std::source_location where = std::source_location::current());

}  // namespace vistrand
