#include "foundation/LateBound.h"

#include <QString>

#include "foundation/FailureTrap.h"

namespace vistrand {

void RaiseMemberNotOffered(const char* member, std::source_location where) {
  Raise(QStringLiteral("Object doesn't support this property or method: ") + QString::fromLatin1(member),
        where);
}

}  // namespace vistrand
