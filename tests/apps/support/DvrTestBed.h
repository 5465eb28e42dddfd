#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "dvrsim/DvrSimulator.h"
#include "host/HostConfiguration.h"

namespace vistrand::test {

// What a server object needs around it, for real: a SQLite host database in
// the program folder with one DVR row, 16 cameras and one login, and a
// simulated DVR on loopback that knows that login. The stored password is
// "enc:" + the clear text, which the stand-in encryption object registered
// here decrypts.
class DvrTestBed {
 public:
  DvrTestBed();

  static constexpr const char* kUser = "operator1";
  static constexpr const char* kPassword = "s3cret-pass";

  DvrSimulator& simulator() { return *simulator_; }
  const QString& connectionString() const { return connectionString_; }
  std::int32_t dvrConfigKey() const { return dvrConfigKey_; }
  // The configuration array for DVR index 0 with workstations on listenPort.
  QStringList sCommands(quint16 listenPort) const;
  host::HostConfiguration configuration(quint16 listenPort) const;
  // Registers the stand-in encryption object (again, after anything that registers the real one).
  static void RegisterStandInEncryption();

 private:
  QString connectionString_ = QStringLiteral("sqlite:host.db");
  std::int32_t dvrConfigKey_ = 0;
  std::unique_ptr<DvrSimulator> simulator_;
};

}  // namespace vistrand::test
