#pragma once

#include "com/HostObject.h"

namespace vistrand::host {

// The host's database object: offers the connection string of the host
// database, which each server object opens in Initialize.
class HostDatabaseObject : public HostObject {
 public:
  explicit HostDatabaseObject(QString connectionString) : connectionString_(std::move(connectionString)) {}
  QString ConnectionString() override { return connectionString_; }

 private:
  QString connectionString_;
};

}  // namespace vistrand::host
