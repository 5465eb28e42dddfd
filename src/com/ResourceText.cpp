#include "com/ResourceText.h"

#include "com/HostReferences.h"
#include "foundation/FailureTrap.h"

namespace vistrand {

QString GRS2(std::int32_t id, const QString& text, const QStringList& furtherTexts) {
  return Trap(QStringLiteral("modAllConst, GRS2"), QString(), [&] {
    const auto product = Host().oOrvinta;
    if (!product) return QString();
    if (text.isEmpty()) return product->GetResourceString(id);
    return product->GRS(id, text, furtherTexts);
  });
}

}  // namespace vistrand
