/*
 * Puts one bounds check behind Name and Value, so a negative index, or index 0 of an empty
 * response, raises too.
 */
#include "dvr/ResponseElements.h"

#include "foundation/FailureTrap.h"

namespace vistrand {

const DvrElement& ResponseElements::At(int k) const {
  if (k < 0 || k > UBound()) Raise(QStringLiteral("Subscript out of range"));
  return elements_[k];
}

const QString& ResponseElements::Name(int k) const { return At(k).name; }
const QString& ResponseElements::Value(int k) const { return At(k).value; }

}  // namespace vistrand
