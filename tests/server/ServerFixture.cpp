/*
 * Builds the surroundings a server object needs: registered components, a host database with one
 * DVR and one login, and a configuration array pointing at them. A test calls NewServerObject,
 * Configuration and Start in that order, then ConnectedClient for each workstation. The generated
 * dvrId ties the configuration to the stored login, and the servers and reserved ports are kept in
 * members until TearDown releases them.
 */
#include "server/ServerFixture.h"

#include <QCoreApplication>

#include "client/EventWait.h"
#include "com/ComponentFactory.h"
#include "com/Decryption.h"
#include "com/HostReferences.h"
#include "components/ProductComponents.h"
#include "dvr/DisplayWindows.h"
#include "foundation/LogSwitches.h"
#include "hostdb/DatabaseAdministration.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/loginpool/LoginTakeBatch.h"
#include "server/ConfigurationArray.h"
#include "server/ServerProcessState.h"
#include "server/VistrandProcess.h"
#include "timesync/TimeZoneState.h"
#include "wsprotocol/DvrEventRecord.h"

namespace vistrand::test {

void ServerFixture::SetUp() {
  // Comes first because the default ConnectionString places the database file in the program
  // folder.
  ProgramFolderFixture::SetUp();
  ResetTimeZonesToProcessStart();
  RegisterProductComponents();
  RegisterServerObject();
  ComponentFactory::Register(kEncryptionProgId, [] { return std::make_shared<TestEncryption>(); });
  Switches().DebugFlags = kDebugFlagAllLevels;  // every trace written
  host = std::make_shared<TestHost>(ConnectionString());
  // The tables must exist before the DVR is added, and the DVR before its user, which is stored
  // under the new dvrId.
  DatabaseAdministration::InitializeDatabase(ConnectionString());
  DatabaseAdministration admin(ConnectionString());
  dvrId = admin.AddDvr(QStringLiteral("127.0.0.1"), QStringLiteral("Lobby"), QStringLiteral("ADDR-7"));
  admin.AddUser(dvrId, kDvrUser, kStoredPassword);
}

DvrSimulatorSettings ServerFixture::DvrSettings() const {
  DvrSimulatorSettings settings;
  settings.logicalName = QStringLiteral("Vistrand-3");
  // The simulator knows the clear password while the database holds the reversed one, so a login
  // works only if the server decrypts it on the way.
  settings.users.insert(kDvrUser, kClearPassword);
  return settings;
}

void ServerFixture::TearDown() {
  // Closed explicitly, because a test may hold its own pointer to a server and clearing the list
  // would then not destroy it. A server without a socket component is passed over.
  for (const auto& server : servers)
    if (server->oSocket()) server->oSocket()->DeviceFormClose();
  servers.clear();
  // The journal's folder goes after the outbox.
  Process().Teardown();
  reservedPorts_.clear();
  ProgramFolderFixture::TearDown();
}

QString ServerFixture::ConnectionString() const {
  return QStringLiteral("sqlite:") + pathOf(QStringLiteral("host.db"));
}

std::shared_ptr<clsVistrand> ServerFixture::NewServerObject() {
  auto server = ComponentFactory::CreateAs<clsVistrand>(kServerObjectProgId);
  // Only servers created here are closed by TearDown; a failed creation returns null and is not
  // stored.
  if (server) servers.push_back(server);
  return server;
}

QStringList ServerFixture::Configuration(int dvrIndex) {
  QStringList sCmd(configuration::kConfigurationArraySize);
  sCmd[configuration::kVendor] = QStringLiteral("TARSEN");
  sCmd[configuration::kAddress] = QStringLiteral("127.0.0.1");
  sCmd[configuration::kCommandPort] = QStringLiteral("5000");
  sCmd[configuration::kLivePort] = QStringLiteral("5001");
  // Each call reserves another port and keeps it until TearDown, so two configurations in one test
  // do not collide.
  sCmd[configuration::kListenPort] =
      QString::number(reservedPorts_.emplace_back(std::make_unique<ReservedPort>())->port());
  sCmd[configuration::kDebug] = QStringLiteral("0");
  sCmd[configuration::kDvrIndex] = QString::number(dvrIndex);
  sCmd[configuration::kDvrName] = QStringLiteral("Lobby");
  sCmd[configuration::kAddressId] = QStringLiteral("ADDR-7");
  sCmd[configuration::kTimeSyncEnabled] = QStringLiteral("1");
  sCmd[configuration::kTimeSyncInterval] = QStringLiteral("60");
  sCmd[configuration::kTimeZone] = QStringLiteral("Eastern Standard Time");
  sCmd[configuration::kIdPrefix] = QStringLiteral("2");
  sCmd[configuration::kConfigKey] = QString::number(dvrId);
  return sCmd;
}

bool ServerFixture::Start(const std::shared_ptr<clsVistrand>& server, const QStringList& sCmd) {
  // The result is that of Initialize alone; a login take left unanswered fails the test through
  // the expectation below but does not change it.
  const bool started = server->Initialize(host, host, sCmd, host, QStringLiteral("host-1"));
  // Started means logged in too (or told there is no login): the take's answer comes from the worker.
  EXPECT_TRUE(ws::WaitUntil([] { return LoginTakeBatch::Process().Waiting() == 0; }));
  return started;
}

std::unique_ptr<ws::WorkstationClient> ServerFixture::ConnectedClient(quint16 port) {
  auto client = std::make_unique<ws::WorkstationClient>();
  client->ConnectTo(QHostAddress::LocalHost, port);
  // Waiting for readiness before returning lets callers that connect in turn rely on the order of
  // client indexes.
  if (!ws::WaitUntil([&] { return client->IsReady(); })) return nullptr;
  return client;
}

QByteArray ServerFixture::NextReply(ws::WorkstationClient& client, int timeoutMs) {
  // One take can bring several records: with two replies, the first call returns one and the next
  // call returns the other from this backlog without waiting.
  QList<QByteArray>& replies = replies_[&client];
  ws::WaitUntil(
      [&] {
        for (QByteArray& record : client.TakeRecords())
          if (!ws::WorkstationClient::IsEventRecord(record)) replies.append(std::move(record));
        return !replies.isEmpty();
      },
      timeoutMs);
  return replies.isEmpty() ? QByteArray() : replies.takeFirst();
}

bool ServerFixture::ServiceLogHas(const QString& part) const {
  const QStringList lines = serviceLogLines();
  return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(part); });
}

}  // namespace vistrand::test
