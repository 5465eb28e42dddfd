/*
 * Repeats the whole pad once per missing character: length 3 and pad "0" turn "7" into "007".
 */
#include "foundation/TextUtilities.h"

#include "foundation/FailureTrap.h"

namespace vistrand {

QString PadLeading(const QString& text, std::int16_t length, const QString& pad) {
  QString result = text;
  Trap(QStringLiteral("modAllConst, PadLeading"), [&] {
    if (text.size() < length) result.prepend(pad.repeated(length - text.size()));
  });
  return result;
}

}  // namespace vistrand
