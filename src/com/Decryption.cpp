#include "com/Decryption.h"

#include "com/ComponentFactory.h"
#include "com/HostObject.h"
#include "foundation/FailureTrap.h"

namespace vistrand {

QVariant DecryptData(const QString& text) { return DecryptData(text, nullptr); }

QVariant DecryptData(const QString& text, const std::shared_ptr<HostObject>& encryption) {
  if (text.isEmpty()) return {};
  return Trap(QStringLiteral("modAllConst, DecryptData"), QVariant(), [&] {
    const auto object = encryption ? encryption : ComponentFactory::CreateAs<HostObject>(kEncryptionProgId);
    if (!object) Raise(QStringLiteral("Object variable not set: ") + kEncryptionProgId);
    return object->Decrypt(text);
  });
}

}  // namespace vistrand
