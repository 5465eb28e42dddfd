#pragma once

#include "com/HostObject.h"

namespace vistrand::host {

// The host's product object: the resource texts that the system shows in its
// database error messages.
class HostProductObject : public HostObject {
 public:
  // The text of a resource number; empty for a number the host does not know.
  QString GetResourceString(std::int32_t id) override;
  // The same text with %1 replaced by text and %2 … %9 by the further texts.
  QString GRS(std::int32_t id, const QString& text, const QStringList& furtherTexts) override;
};

}  // namespace vistrand::host
