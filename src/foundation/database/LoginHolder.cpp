/*
 * Joins computer name and object ID with a slash, cut to 320 UTF-16 units from the left.
 */
#include "foundation/database/LoginHolder.h"

namespace vistrand {
namespace {
constexpr qsizetype kHolderWidth = 320;
}

QString LoginHolderName(const QString& computerName, const QString& serverObjectId) {
  return (computerName + u'/' + serverObjectId).left(kHolderWidth);
}

}  // namespace vistrand
