#pragma once

#include <QStringList>
#include <map>
#include <memory>

#include "client/WorkstationClient.h"
#include "dvrsim/DvrSimulatorSettings.h"
#include "server/TestHostObjects.h"
#include "server/clsVistrand.h"
#include "support/ProgramFolderFixture.h"
#include "support/ReservedPort.h"

namespace vistrand::test {

// Server objects created through the factory as the host creates them, with
// the process-wide state cleared after every test.
class ServerFixture : public ProgramFolderFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::shared_ptr<clsVistrand> NewServerObject();
  // A configuration array for DVR index dvrIndex, listening on a loopback port
  // held for the test.
  QStringList Configuration(int dvrIndex = 3);
  // Initialize, then the events until its DVR login's take is answered.
  bool Start(const std::shared_ptr<clsVistrand>& server, const QStringList& sCmd);
  std::unique_ptr<ws::WorkstationClient> ConnectedClient(quint16 port);
  // The next record for this client that is no event record (a reply or a
  // grant), waiting for it; empty when none came. Event records are passed over.
  QByteArray NextReply(ws::WorkstationClient& client, int timeoutMs = 5000);
  bool ServiceLogHas(const QString& part) const;
  virtual QString ConnectionString() const;
  // A simulated DVR answering to the name the server object of Configuration(3) gives it, with the pool's
  // login.
  DvrSimulatorSettings DvrSettings() const;

  // The DVR's one login; the stored password is the clear one reversed (TestEncryption).
  const QString kDvrUser = QStringLiteral("operator1");
  const QString kClearPassword = QStringLiteral("Pa55-lobby-dvr");
  const QString kStoredPassword = QStringLiteral("rvd-ybbol-55aP");
  std::int32_t dvrId = 0;
  std::shared_ptr<TestHost> host = std::make_shared<TestHost>();
  std::vector<std::shared_ptr<clsVistrand>> servers;

 private:
  std::map<const ws::WorkstationClient*, QList<QByteArray>> replies_;
  std::vector<std::unique_ptr<ReservedPort>> reservedPorts_;
};

}  // namespace vistrand::test
