#include "foundation/TextUtilities.h"

#include "foundation/FailureTrap.h"

namespace vistrand {

QString PadLeading(const QString& text, std::int16_t length, const QString& pad) {
  QString result = text;
  Trap(QStringLiteral("modAllConst, PadLeading"), [&] {
    for (qsizetype i = text.size(); i < length; ++i) result = pad + result;
  });
  return result;
}

}  // namespace vistrand
