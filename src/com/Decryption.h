#pragma once

#include <QString>
#include <QVariant>
#include <memory>

namespace vistrand {

class HostObject;

inline const QString kEncryptionProgId = QStringLiteral("Ashlock.Orvinta");

// Decrypts a stored password through the encryption object created by its
// ProgID. An empty text gives the empty variant and creates nothing; any
// failure is logged and gives the empty variant.
QVariant DecryptData(const QString& text);
// The same through the given encryption object (the one a host named for its
// own server objects); none means the one created by its ProgID.
QVariant DecryptData(const QString& text, const std::shared_ptr<HostObject>& encryption);

}  // namespace vistrand
