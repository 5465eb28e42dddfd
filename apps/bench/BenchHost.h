#pragma once

#include <QString>
#include <QVariant>

#include "com/HostObject.h"

namespace vistrand {

// The host as far as a server object needs it: the database's connection string.
class BenchHost : public HostObject {
 public:
  explicit BenchHost(QString connectionString) : connectionString_(std::move(connectionString)) {}
  QString ConnectionString() override { return connectionString_; }
  void IDVR_Callback(std::int16_t, std::int16_t, const QString&, std::int16_t) override {}

 private:
  QString connectionString_;
};

// Stored DVR passwords are kept in the clear for the benchmarks.
class PlainPasswords : public HostObject {
 public:
  QVariant Decrypt(const QString& text) override { return text; }
};

}  // namespace vistrand
