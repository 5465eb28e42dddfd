#include "host/dbus/DbusService.h"

#include <gtest/gtest.h>

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSignalSpy>

#include "FactoryInterface.h"
#include "HostObjectAdaptor.h"
#include "ServerObjectInterface.h"
#include "client/EventWait.h"
#include "client/FreePort.h"
#include "dbus/SessionBus.h"
#include "dbus/TestHostPeer.h"
#include "foundation/Clock.h"
#include "foundation/Decryption.h"
#include "host/BuiltInHost.h"
#include "host/dbus/DbusFactory.h"
#include "host/dbus/DbusNames.h"
#include "support/DvrTestBed.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand::host {
namespace {

// A bus name of this test process's own: the suite's tests run side by side on one bus.
const QString kServiceName =
    QStringLiteral("org.vistrand.Vistrand.Test%1").arg(QCoreApplication::applicationPid());

// Waits, with the event loop running (the service answers on this thread), for a reply.
template <typename... T>
bool Finish(QDBusPendingReply<T...>& reply) {
  return ws::WaitUntil([&] { return reply.isFinished(); }, 15000);
}

// The test host: a host product's process with its objects on a connection of
// its own, driving the service over the bus.
class DbusServiceTest : public test::ProgramFolderFixture {
 protected:
  void SetUp() override {
    ProgramFolderFixture::SetUp();
    VISTRAND_REQUIRE_SESSION_BUS();
    bed_ = std::make_unique<test::DvrTestBed>();
    BuiltInHost::RegisterComponents(HostConfiguration{});
    serviceBus_ = test::ConnectToSessionBus(QStringLiteral("svc"));
    hostBus_ = test::ConnectToSessionBus(QStringLiteral("host"));
    service_ = std::make_unique<DbusService>(serviceBus_, QString(), kServiceName);
    QString why;
    ASSERT_TRUE(service_->start(&why)) << why.toStdString();
    for (const char* path : {"/host/ext", "/host/product", "/host/db", "/host/callback", "/host/crypto"}) {
      auto* peer = new test::TestHostPeer;
      new HostObjectAdaptor(peer);
      ASSERT_TRUE(hostBus_.registerObject(QString::fromLatin1(path), peer));
      peers_.emplace(QString::fromLatin1(path), peer);
    }
    peer("/host/db").connectionStringValue = bed_->connectionString();
    factory_ = std::make_unique<FactoryInterface>(kServiceName, kDbusFactoryPath, hostBus_);
  }
  void TearDown() override {
    server_.reset();
    factory_.reset();
    service_.reset();
    for (auto& [path, object] : peers_) delete object;
    QDBusConnection::disconnectFromBus(QStringLiteral("host"));
    QDBusConnection::disconnectFromBus(QStringLiteral("svc"));
    ProgramFolderFixture::TearDown();
  }

  test::TestHostPeer& peer(const char* path) { return *peers_.at(QString::fromLatin1(path)); }

  // CreateObject, the encryption object, oParent: what a host does before Initialize.
  void createServerObject() {
    auto component =
        factory_->SetComponent(kEncryptionProgId, QDBusObjectPath(QStringLiteral("/host/crypto")));
    ASSERT_TRUE(Finish(component) && component.isValid()) << component.error().message().toStdString();
    auto created = factory_->CreateObject(QStringLiteral("Vistrand.clsVistrand"));
    ASSERT_TRUE(Finish(created) && created.isValid()) << created.error().message().toStdString();
    path_ = created.value().path();
    server_ = std::make_unique<ServerObjectInterface>(kServiceName, path_, hostBus_);
    ASSERT_TRUE(
        setProperty("oParent", QVariant::fromValue(QDBusObjectPath(QStringLiteral("/host/callback")))));
  }
  bool initialize(quint16 port) {
    auto reply = server_->Initialize(
        QDBusObjectPath(QStringLiteral("/host/ext")), QDBusObjectPath(QStringLiteral("/host/product")),
        bed_->sCommands(port), QDBusObjectPath(QStringLiteral("/host/db")), QStringLiteral("test host"));
    return Finish(reply) && reply.isValid() && reply.value();
  }
  // Properties through the standard interface, without blocking this thread.
  QVariant property(const char* name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kServiceName, path_, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(ServerObjectInterface::staticInterfaceName()) << QString::fromLatin1(name);
    QDBusPendingReply<QDBusVariant> reply = hostBus_.asyncCall(get);
    if (!Finish(reply) || !reply.isValid()) return {};
    return reply.value().variant();
  }
  bool setProperty(const char* name, const QVariant& value) {
    QDBusMessage set = QDBusMessage::createMethodCall(
        kServiceName, path_, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    set << QString::fromLatin1(ServerObjectInterface::staticInterfaceName()) << QString::fromLatin1(name)
        << QVariant::fromValue(QDBusVariant(value));
    QDBusPendingReply<> reply = hostBus_.asyncCall(set);
    return Finish(reply) && reply.isValid();
  }
  bool heard(const char* path, const QString& text, int timeoutMs = 10000) {
    return ws::WaitUntil([&] { return !peer(path).calls.filter(text).isEmpty(); }, timeoutMs);
  }

  std::unique_ptr<test::DvrTestBed> bed_;
  QDBusConnection serviceBus_{QString()}, hostBus_{QString()};
  std::unique_ptr<DbusService> service_;
  std::map<QString, test::TestHostPeer*> peers_;
  std::unique_ptr<FactoryInterface> factory_;
  std::unique_ptr<ServerObjectInterface> server_;
  QString path_;
};

TEST_F(DbusServiceTest, AHostDrivesAServerObjectFromInitializeToFormClosed) {
  createServerObject();
  const quint16 port = ws::FreeLoopbackPort();
  ASSERT_TRUE(initialize(port)) << mainLogLines().join(u'\n').toStdString();
  // Initialize read the database object's connection string and had the host decrypt the login's password.
  EXPECT_EQ(peer("/host/db").connectionStringReads, 1);
  EXPECT_EQ(peer("/host/crypto").calls, QStringList{QStringLiteral("Decrypt(enc:s3cret-pass)")});
  EXPECT_EQ(property("ID").toString(), QStringLiteral("1-0-%1").arg(port));
  EXPECT_EQ(property("ServerPort").toUInt(), port);
  EXPECT_NE(property("oSocket").value<QDBusObjectPath>().path(), kDbusNothingPath);
  EXPECT_EQ(property("oParent").value<QDBusObjectPath>().path(), QStringLiteral("/host/callback"));

  // The DVR connection: every DVR text reaches the callback object.
  ASSERT_TRUE(heard("/host/callback", QStringLiteral("CONNECTED AND LOGGED IN")))
      << peer("/host/callback").calls.join(u'\n').toStdString();
  ASSERT_TRUE(ws::WaitUntil([&] { return property("Connected").toBool(); }));

  // The clock methods answer as the server object does.
  auto sync = server_->TimeSync();
  ASSERT_TRUE(Finish(sync) && sync.isValid()) << sync.error().message().toStdString();
  EXPECT_TRUE(sync.value());
  EXPECT_TRUE(mainLogLines().join(u'\n').contains(
      QStringLiteral("Vistrand, TimeSync(1-0-%1) Test DVR(127.0.0.1)").arg(port)));
  auto trigger = server_->TimeSyncTrigger();
  ASSERT_TRUE(Finish(trigger) && trigger.isValid());
  EXPECT_EQ(trigger.value().variant().toString(), QString());

  // A DVR alarm reaches the host as the DVR reported it.
  bed_->simulator().reportEvent(QStringLiteral("Alarm"), 3, QStringLiteral("Set"));
  ASSERT_TRUE(heard("/host/callback", QStringLiteral("<TYPE>Alarm</TYPE><STATUS>Set</STATUS>")));

  // The closing handshake, with the five-second wait passing at once.
  SetMonotonicClock([] {
    static qint64 now = 0;
    return now += 1000;
  });
  auto close = server_->DeviceFormClose();
  ASSERT_TRUE(Finish(close) && close.isValid());
  ASSERT_TRUE(heard("/host/callback", QStringLiteral("CallbackTarsen(0, Can Close Form, 1-0-%1)").arg(port)));
  ASSERT_TRUE(heard("/host/callback", QStringLiteral("CallbackTarsen(0, Form Closed, )"), 15000))
      << peer("/host/callback").calls.join(u'\n').toStdString();
  EXPECT_EQ(property("oParent").value<QDBusObjectPath>().path(), QStringLiteral("/host/callback"));

  auto release = factory_->ReleaseObject(QDBusObjectPath(path_));
  ASSERT_TRUE(Finish(release) && release.isValid());
  EXPECT_EQ(service_->factory().objectCount(), 0);
}

TEST_F(DbusServiceTest, OnlyTheCreatingPeerMayCallItsServerObject) {
  createServerObject();
  QDBusConnection other = test::ConnectToSessionBus(QStringLiteral("other"));
  ServerObjectInterface stranger(kServiceName, path_, other);
  auto reset = stranger.ResetAllParameters();
  ASSERT_TRUE(Finish(reset));
  EXPECT_EQ(reset.error().type(), QDBusError::AccessDenied);
  FactoryInterface strangerFactory(kServiceName, kDbusFactoryPath, other);
  auto release = strangerFactory.ReleaseObject(QDBusObjectPath(path_));
  ASSERT_TRUE(Finish(release));
  EXPECT_EQ(release.error().type(), QDBusError::AccessDenied);
  EXPECT_EQ(service_->factory().objectCount(), 1);
  other = QDBusConnection(QString());
  QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

TEST_F(DbusServiceTest, UnknownProgIdIsRefusedByName) {
  auto created = factory_->CreateObject(QStringLiteral("Vistrand.Unknown"));
  ASSERT_TRUE(Finish(created));
  EXPECT_EQ(created.error().name(), kDbusUnknownProgIdError);
}

TEST_F(DbusServiceTest, APeerThatLeavesHasItsServerObjectsClosed) {
  createServerObject();
  ASSERT_TRUE(initialize(ws::FreeLoopbackPort()));
  ASSERT_TRUE(ws::WaitUntil([&] { return property("Connected").toBool(); }, 10000));
  server_.reset();
  factory_.reset();
  hostBus_ = QDBusConnection(QString());  // the last reference: the connection closes
  QDBusConnection::disconnectFromBus(QStringLiteral("host"));
  ASSERT_TRUE(ws::WaitUntil([&] { return service_->factory().objectCount() == 0; }, 10000));
  // Its window closes the DVR connection as DeviceFormClose asks.
  EXPECT_TRUE(ws::WaitUntil(
      [&] {
        return !bed_->simulator().requests().filter(QStringLiteral("<REQUEST>Close</REQUEST>")).isEmpty();
      },
      10000))
      << bed_->simulator().requests().join(u'\n').toStdString() << mainLogLines().join(u'\n').toStdString();
}

}  // namespace
}  // namespace vistrand::host
