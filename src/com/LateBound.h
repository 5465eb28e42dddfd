#pragma once

#include <QString>
#include <source_location>

namespace vistrand {

// The platform's description of a late-bound call on a member that the object does not offer.
QString MemberNotOfferedDescription(const char* member);

// What such a call raises: that description, with the line of the member that was called.
[[noreturn]] void RaiseMemberNotOffered(const char* member,
                                        std::source_location where = std::source_location::current());

}  // namespace vistrand
