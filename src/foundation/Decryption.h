#pragma once

#include <QString>
#include <QVariant>

namespace vistrand {

inline const QString kEncryptionProgId = QStringLiteral("Ashlock.Orvinta");

// Decrypts a stored password through the encryption object created by its
// ProgID. An empty text gives the empty variant and creates nothing; any
// failure is logged and gives the empty variant.
QVariant DecryptData(const QString& text);

}  // namespace vistrand
