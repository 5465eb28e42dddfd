#include "foundation/Decryption.h"

#include "foundation/ComponentFactory.h"
#include "foundation/FailureTrap.h"
#include "foundation/HostObject.h"

namespace vistrand {

QVariant DecryptData(const QString& text) {
  if (text.isEmpty()) return {};
  return Trap(QStringLiteral("modAllConst, DecryptData"), QVariant(), [&] {
    const auto encryption = ComponentFactory::CreateAs<HostObject>(kEncryptionProgId);
    if (!encryption) Raise(QStringLiteral("Object variable not set: ") + kEncryptionProgId);
    return encryption->Decrypt(text);
  });
}

}  // namespace vistrand
