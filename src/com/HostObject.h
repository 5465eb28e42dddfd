#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>

#include "com/ComObject.h"

namespace vistrand {

// A host object as the system calls it: late-bound. Every member that a
// concrete host object does not offer raises a Failure, so the call lands in
// the caller's failure path exactly as a late-bound call on a missing member would.
class HostObject : public ComObject {
 public:
  // Extension object.
  virtual void IDVR_Callback(std::int16_t eventType, std::int16_t eventId, const QString& text,
                             std::int16_t separatorCode);
  // Product object: resource texts.
  virtual QString GetResourceString(std::int32_t id);
  virtual QString GRS(std::int32_t id, const QString& text, const QStringList& furtherTexts);
  // Database object.
  virtual QString ConnectionString();
  // Callback object.
  virtual void CallbackTarsen(std::int32_t lID, const QString& sData, QString& sData2);
  // Encryption object.
  virtual QVariant Decrypt(const QString& text);
};

}  // namespace vistrand
