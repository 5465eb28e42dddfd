#include "dvr/DvrPasswords.h"

#include "com/Decryption.h"
#include "foundation/ProcessParts.h"

namespace vistrand {

std::optional<QString> DvrPasswords::Clear(const QString& storedText,
                                           const std::shared_ptr<HostObject>& encryption) {
  if (storedText.isEmpty()) return std::nullopt;
  auto& held = passwords_[{encryption.get(), storedText}];
  if (!held) held = std::make_unique<LockedText>(DecryptData(storedText, encryption).toString());
  if (held->IsEmpty()) return std::nullopt;
  return held->Text();
}

DvrPasswords& ProcessDvrPasswords() { return ProcessPart<DvrPasswords>(); }

}  // namespace vistrand
