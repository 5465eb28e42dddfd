#include "com/LateBound.h"

#include "foundation/FailureTrap.h"

namespace vistrand {

QString MemberNotOfferedDescription(const char* member) {
  return QStringLiteral("Object doesn't support this property or method: ") + QString::fromLatin1(member);
}

void RaiseMemberNotOffered(const char* member, std::source_location where) {
  Raise(MemberNotOfferedDescription(member), where);
}

}  // namespace vistrand
