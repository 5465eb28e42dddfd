#pragma once

#include <QList>
#include <QString>

#include "com/HostObject.h"

namespace vistrand::test {

// The host's objects as the tests hand them over: every call recorded.
class TestHost : public HostObject {
 public:
  struct Call {
    std::int32_t lID;
    QString sData;
    QString sData2;
  };
  explicit TestHost(QString connectionString = {}) : connectionString_(std::move(connectionString)) {}
  QString ConnectionString() override { return connectionString_; }
  void CallbackTarsen(std::int32_t lID, const QString& sData, QString& sData2) override {
    callbacks.append({lID, sData, sData2});
  }
  void IDVR_Callback(std::int16_t eventType, std::int16_t eventId, const QString& text,
                     std::int16_t) override {
    extensionCalls.append({eventType * 1000 + eventId, text, {}});
  }
  QList<Call> callbacks;
  QList<Call> extensionCalls;

 private:
  QString connectionString_;
};

// The encryption object: a stored password is the clear one reversed.
class TestEncryption : public HostObject {
 public:
  QVariant Decrypt(const QString& text) override {
    QString clear = text;
    std::reverse(clear.begin(), clear.end());
    return clear;
  }
};

}  // namespace vistrand::test
