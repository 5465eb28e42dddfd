/*
 * Drives DbusService over the session bus as a host program does: set the encryption component,
 * create a server object, set its oParent, Initialize it, use it, close its form and release it.
 * Service and host sit on two connections but on one thread, so calls are sent asynchronously and
 * waited for with the event loop running. TestHostPeer objects record what the service calls on
 * the host, and a DvrTestBed supplies the simulated DVR and the database. The later tests check
 * what another peer is refused, what happens when a host leaves, and the limits on objects and
 * error texts.
 */
#include "host/dbus/DbusService.h"

#include <gtest/gtest.h>

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSignalSpy>

#include "FactoryInterface.h"
#include "HostObjectAdaptor.h"
#include "ServerObjectInterface.h"
#include "client/EventWait.h"
#include "client/WorkstationClient.h"
#include "com/Decryption.h"
#include "dbus/SessionBus.h"
#include "dbus/TestHostPeer.h"
#include "foundation/Clock.h"
#include "host/BuiltInHost.h"
#include "host/HostExtensionObject.h"
#include "host/dbus/DbusFactory.h"
#include "host/dbus/DbusNames.h"
#include "hostdb/DatabaseConnection.h"
#include "support/DvrTestBed.h"
#include "support/ProgramFolderFixture.h"
#include "support/ReservedPort.h"

namespace vistrand::host {
namespace {

// A bus name of this test process's own: the suite's tests run side by side on one bus.
const QString kServiceName =
    QStringLiteral("org.vistrand.Vistrand.Test%1").arg(QCoreApplication::applicationPid());

// Waits, with the event loop running (the service answers on this thread), for a reply.
template <typename... T>
bool Finish(QDBusPendingReply<T...>& reply) {
  // True means only that an answer came within 15 seconds, and it may be an error. Callers
  // therefore test isValid() too, or look at the error they expect. A blocking wait would stop the
  // very thread that has to answer.
  return ws::WaitUntil([&] { return reply.isFinished(); }, 15000);
}

// The test host: a host product's process with its objects on a connection of
// its own, driving the service over the bus.
class DbusServiceTest : public test::ProgramFolderFixture {
 protected:
  // The service is started before the host's side is set up, and its start must succeed for the
  // bus name to be there. Each host object has a path of its own, so that a test can tell which of
  // them the service called.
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
      // The map owns the peers as plain pointers; TearDown deletes them.
      peers_.emplace(QString::fromLatin1(path), peer);
    }
    // Only the database object knows the test database, so the service has to ask it for the
    // connection string.
    peer("/host/db").connectionStringValue = bed_->connectionString();
    factory_ = std::make_unique<FactoryInterface>(kServiceName, kDbusFactoryPath, hostBus_);
  }
  // Proxies and service go first, so nothing can call a peer when the peers are deleted. The
  // connections are closed last, after everything that uses them. Resetting a proxy that a test
  // has already dropped does nothing.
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
    // Set before CreateObject, so the server object finds the host's own encryption object when
    // Initialize needs a password decrypted. A failed ASSERT ends this helper only, not the test
    // that called it.
    auto component =
        factory_->SetComponent(kEncryptionProgId, QDBusObjectPath(QStringLiteral("/host/crypto")));
    ASSERT_TRUE(Finish(component) && component.isValid()) << component.error().message().toStdString();
    auto created = factory_->CreateObject(QStringLiteral("Vistrand.clsVistrand"));
    ASSERT_TRUE(Finish(created) && created.isValid()) << created.error().message().toStdString();
    // The path comes from the factory's answer. property() and setProperty() send to it, so they
    // work only after this.
    path_ = created.value().path();
    server_ = std::make_unique<ServerObjectInterface>(kServiceName, path_, hostBus_);
    ASSERT_TRUE(
        setProperty("oParent", QVariant::fromValue(QDBusObjectPath(QStringLiteral("/host/callback")))));
  }
  // port is where workstations will connect. False stands for no answer, a bus error and an
  // Initialize that returned false alike, so callers print the main log to tell them apart.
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
    // Gives an invalid QVariant on failure, which reads as false, 0 or an empty string. A test
    // that polls a property thus simply asks again.
    if (!Finish(reply) || !reply.isValid()) return {};
    return reply.value().variant();
  }
  bool setProperty(const char* name, const QVariant& value) {
    QDBusMessage set = QDBusMessage::createMethodCall(
        kServiceName, path_, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    // Set takes a D-Bus variant, so the value is wrapped in a QDBusVariant; the type inside it is
    // the one the service compares with the property's.
    set << QString::fromLatin1(ServerObjectInterface::staticInterfaceName()) << QString::fromLatin1(name)
        << QVariant::fromValue(QDBusVariant(value));
    QDBusPendingReply<> reply = hostBus_.asyncCall(set);
    return Finish(reply) && reply.isValid();
  }
  // The cameras of the DVR's alarm rows, read on a connection of the test's own.
  QStringList alarmRowCameras() {
    DatabaseConnection connection;
    connection.OpenOrFail(bed_->connectionString());
    const ProcedureOutcome outcome = connection.Execute(
        QStringLiteral("usp_DVR_Alarms_Select"),
        {{QStringLiteral("@CmdIndex"), 1}, {QStringLiteral("@ID_DVR_Config"), bed_->dvrConfigKey()}});
    QStringList cameras;
    for (int row = 0; row < outcome.records.RowCount(); ++row)
      cameras << outcome.records.Value(row, QStringLiteral("CameraName")).toString();
    return cameras;
  }
  // calls grows over the whole test and the text may match any part of an entry, so this is also
  // true at once for a call that came earlier.
  bool heard(const char* path, const QString& text, int timeoutMs = 10000) {
    return ws::WaitUntil([&] { return !peer(path).calls.filter(text).isEmpty(); }, timeoutMs);
  }

  std::unique_ptr<test::DvrTestBed> bed_;
  // QDBusConnection has no default constructor; a connection with an empty name is a disconnected
  // one until SetUp assigns the real one.
  QDBusConnection serviceBus_{QString()}, hostBus_{QString()};
  std::unique_ptr<DbusService> service_;
  std::map<QString, test::TestHostPeer*> peers_;
  std::unique_ptr<FactoryInterface> factory_;
  std::unique_ptr<ServerObjectInterface> server_;
  QString path_;
};

// One long run, since each stage needs the one before it: the log-in needs Initialize, alarms need
// the DVR connection, and the closing handshake needs an object in use.
TEST_F(DbusServiceTest, AHostDrivesAServerObjectFromInitializeToFormClosed) {
  createServerObject();
  const test::ReservedPort reserved;
  const quint16 port = reserved.port();
  ASSERT_TRUE(initialize(port)) << mainLogLines().join(u'\n').toStdString();
  // Initialize read the database object's connection string and had the host decrypt the login's password
  // (once its take was answered).
  ASSERT_TRUE(heard("/host/crypto", QStringLiteral("Decrypt(")));
  // Exactly one read and one decryption: the password is passed to the host's encryption object
  // and to no other of its objects.
  EXPECT_EQ(peer("/host/db").connectionStringReads, 1);
  EXPECT_EQ(peer("/host/crypto").calls, QStringList{QStringLiteral("Decrypt(enc:s3cret-pass)")});
  // With port 5000 this would be 1-0-5000. The same ID returns in the TimeSync log line and in the
  // Can Close Form callback below.
  EXPECT_EQ(property("ID").toString(), QStringLiteral("1-0-%1").arg(port));
  EXPECT_EQ(property("ServerPort").toUInt(), port);
  // After Initialize the socket property names an object, no longer the path that means nothing.
  EXPECT_NE(property("oSocket").value<QDBusObjectPath>().path(), kDbusNothingPath);
  EXPECT_EQ(property("oParent").value<QDBusObjectPath>().path(), QStringLiteral("/host/callback"));

  // The DVR connection: every DVR text reaches the callback object.
  ASSERT_TRUE(heard("/host/callback", QStringLiteral("CONNECTED AND LOGGED IN")))
      << peer("/host/callback").calls.join(u'\n').toStdString();
  // Polled, because the callback text can arrive before the property has changed.
  ASSERT_TRUE(ws::WaitUntil([&] { return property("Connected").toBool(); }));

  // A generated alarm from a workstation: accepted, recorded on the DVR, reported and stored.
  ws::WorkstationClient workstation;
  workstation.ConnectTo(QHostAddress::LocalHost, port);
  ASSERT_TRUE(ws::WaitUntil([&] { return workstation.IsReady(); }));
  QList<QByteArray> replies, events;
  // Events may arrive at any time between the answers, so the two kinds are kept apart; otherwise
  // replies.front() could be an event.
  QObject::connect(&workstation, &ws::WorkstationClient::recordReceived, [&](const QByteArray& record) {
    (ws::WorkstationClient::IsEventRecord(record) ? events : replies) << record;
  });
  // An event record with one of these event numbers reaches the workstation.
  const auto eventSent = [&](const QStringList& ids) {
    // Looks through all events since the connection was made, so an event that came before the
    // call counts too. The event number is the second field, index 1.
    return ws::WaitUntil([&] {
      return std::any_of(events.cbegin(), events.cend(), [&](const QByteArray& record) {
        return ids.contains(EventRecordFields(QString::fromLatin1(record)).value(1));
      });
    });
  };
  workstation.SendRecord({"32", "3", "1", "Camera 3"});
  ASSERT_TRUE(ws::WaitUntil([&] { return !replies.isEmpty(); }));
  // The literal is split because a hex escape takes in every hex digit that follows: written in
  // one piece, \x1832 would be read as a single character.
  EXPECT_EQ(replies.front(), QByteArray("\x18"
                                        "32\x1a"
                                        "OK\x19"));
  // OK to the workstation is not enough: the request must also have reached the DVR.
  EXPECT_TRUE(ws::WaitUntil([&] {
    return !bed_->simulator().requests().filter(QStringLiteral("<REQUEST>TriggerStart</REQUEST>")).isEmpty();
  }));
  // Either of the two numbers is accepted.
  EXPECT_TRUE(eventSent({QStringLiteral("10317"), QStringLiteral("10318")}));

  // A DVR alarm: its start is reported, its end reported and stored.
  bed_->simulator().reportEvent(QStringLiteral("Alarm"), 5, QStringLiteral("Set"));
  // Awaited before the Reset is sent, so that the DVR alarm's start and end are seen as two
  // separate events, 10334 and then 10312.
  EXPECT_TRUE(eventSent({QStringLiteral("10334")}));
  bed_->simulator().reportEvent(QStringLiteral("Alarm"), 5, QStringLiteral("Reset"));
  EXPECT_TRUE(eventSent({QStringLiteral("10312")}));
  // The row is written apart from the event, so it is polled for. The test reads it over its own
  // database connection, which sees only what was really stored.
  EXPECT_TRUE(ws::WaitUntil([&] { return alarmRowCameras().contains(QStringLiteral("Camera 5")); }))
      << alarmRowCameras().join(u',').toStdString();
  EXPECT_TRUE(alarmRowCameras().contains(QStringLiteral("Camera 3")))
      << alarmRowCameras().join(u',').toStdString();

  // The clock methods answer as the server object does.
  auto sync = server_->TimeSync();
  // True here, and the log line must carry both the server object's ID and the DVR's name and
  // address.
  ASSERT_TRUE(Finish(sync) && sync.isValid()) << sync.error().message().toStdString();
  EXPECT_TRUE(sync.value());
  EXPECT_TRUE(mainLogLines().join(u'\n').contains(
      QStringLiteral("Vistrand, TimeSync(1-0-%1) Test DVR(127.0.0.1)").arg(port)));
  auto trigger = server_->TimeSyncTrigger();
  ASSERT_TRUE(Finish(trigger) && trigger.isValid());
  EXPECT_EQ(trigger.value().variant().toString(), QString());

  // Every DVR text reached the host's callback object, the alarm reports too.
  EXPECT_TRUE(heard("/host/callback", QStringLiteral("<TYPE>Alarm</TYPE><STATUS>Reset</STATUS>")));

  // The closing handshake, with the five-second wait passing at once.
  SetMonotonicClock([] {
    // Time now passes with each reading and not with the wall clock: the readings are 1000, 2000,
    // 3000 and so on, so a five-second wait is over after a few of them.
    static qint64 now = 0;
    return now += 1000;
  });
  auto close = server_->DeviceFormClose();
  ASSERT_TRUE(Finish(close) && close.isValid());
  // The handshake has two steps, and the host hears both: first that the form can close, with the
  // object's ID, then that it is closed, with an empty text.
  ASSERT_TRUE(heard("/host/callback", QStringLiteral("CallbackTarsen(0, Can Close Form, 1-0-%1)").arg(port)));
  ASSERT_TRUE(heard("/host/callback", QStringLiteral("CallbackTarsen(0, Form Closed, )"), 15000))
      << peer("/host/callback").calls.join(u'\n').toStdString();
  // Closing the form does not clear oParent; the object stays usable for reads until it is
  // released.
  EXPECT_EQ(property("oParent").value<QDBusObjectPath>().path(), QStringLiteral("/host/callback"));

  // Only the release takes the object out of the factory.
  auto release = factory_->ReleaseObject(QDBusObjectPath(path_));
  ASSERT_TRUE(Finish(release) && release.isValid());
  EXPECT_EQ(service_->factory().objectCount(), 0);
}

// A second connection has a unique bus name of its own and so counts as another peer, although it
// belongs to the same process. Knowing the path of the object does not help it.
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
  // The refused release has left the object in place.
  EXPECT_EQ(service_->factory().objectCount(), 1);
  other = QDBusConnection(QString());
  QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

TEST_F(DbusServiceTest, UnknownProgIdIsRefusedByName) {
  auto created = factory_->CreateObject(QStringLiteral("Vistrand.Unknown"));
  ASSERT_TRUE(Finish(created));
  // Compared by name, because type() tells only the standard D-Bus errors apart and not the
  // service's own.
  EXPECT_EQ(created.error().name(), kDbusUnknownProgIdError);
}

// The host vanishes without DeviceFormClose or ReleaseObject, as after a crash. The service has to
// notice that the peer has left the bus and close the objects by itself.
TEST_F(DbusServiceTest, APeerThatLeavesHasItsServerObjectsClosed) {
  createServerObject();
  const test::ReservedPort reserved;
  ASSERT_TRUE(initialize(reserved.port()));
  ASSERT_TRUE(ws::WaitUntil([&] { return property("Connected").toBool(); }, 10000));
  // The proxies hold references to the connection, so they are dropped before it; while one is
  // left the connection would stay open.
  server_.reset();
  factory_.reset();
  hostBus_ = QDBusConnection(QString());  // the last reference: the connection closes
  QDBusConnection::disconnectFromBus(QStringLiteral("host"));
  ASSERT_TRUE(ws::WaitUntil([&] { return service_->factory().objectCount() == 0; }, 10000));
  // Its window closes the DVR connection as DeviceFormClose asks.
  EXPECT_TRUE(ws::WaitUntil(
      [&] {
        // The object has left the factory before its closing is done, so the Close request to the
        // DVR is waited for separately.
        return !bed_->simulator().requests().filter(QStringLiteral("<REQUEST>Close</REQUEST>")).isEmpty();
      },
      10000))
      << bed_->simulator().requests().join(u'\n').toStdString() << mainLogLines().join(u'\n').toStdString();
}

// A second host product on the bus, with objects of its own, trying to reach the first's server objects.
class SecondPeer {
 public:
  // The connection name is fixed, so only one SecondPeer may exist at a time. The adaptor is a
  // child of crypto and goes with it.
  SecondPeer() : bus_(test::ConnectToSessionBus(QStringLiteral("second"))) {
    new HostObjectAdaptor(&crypto);
    bus_.registerObject(QStringLiteral("/second/crypto"), &crypto);
  }
  // The object is unregistered while the connection is still open. Then the member's reference is
  // given up first, so that disconnectFromBus drops the last one and the peer really leaves the
  // bus.
  ~SecondPeer() {
    bus_.unregisterObject(QStringLiteral("/second/crypto"));
    bus_ = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(QStringLiteral("second"));
  }
  QDBusConnection& bus() { return bus_; }
  // A call of the standard properties interface on path, and its error name (empty when it succeeded).
  QString setProperty(const QString& path, const char* name, const QVariant& value) {
    QDBusMessage set = QDBusMessage::createMethodCall(
        kServiceName, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    set << QString::fromLatin1(ServerObjectInterface::staticInterfaceName()) << QString::fromLatin1(name)
        << QVariant::fromValue(QDBusVariant(value));
    QDBusPendingReply<> reply = bus_.asyncCall(set);
    // A time-out has its own text, since an empty string means success and would hide it.
    if (!Finish(reply)) return QStringLiteral("no answer");
    return reply.isError() ? reply.error().name() : QString();
  }
  test::TestHostPeer crypto;

 private:
  QDBusConnection bus_;
};

// The second peer sets its component after ours. If components were kept for the whole process,
// the later one would replace ours and receive our password.
TEST_F(DbusServiceTest, AComponentSetByAnotherPeerServesOnlyThatPeersServerObjects) {
  createServerObject();  // our own encryption object at /host/crypto
  SecondPeer second;
  FactoryInterface secondFactory(kServiceName, kDbusFactoryPath, second.bus());
  auto component =
      secondFactory.SetComponent(kEncryptionProgId, QDBusObjectPath(QStringLiteral("/second/crypto")));
  ASSERT_TRUE(Finish(component) && component.isValid()) << component.error().message().toStdString();
  const test::ReservedPort reserved;
  ASSERT_TRUE(initialize(reserved.port())) << mainLogLines().join(u'\n').toStdString();
  // Our password went to our own object (once the login's take is answered), never to the second peer's.
  ASSERT_TRUE(heard("/host/crypto", QStringLiteral("Decrypt(")));
  EXPECT_EQ(peer("/host/crypto").calls, QStringList{QStringLiteral("Decrypt(enc:s3cret-pass)")});
  EXPECT_TRUE(second.crypto.calls.isEmpty()) << second.crypto.calls.join(u'\n').toStdString();
  // Nor does the process's own decryption reach it: SetComponent replaced nothing process-wide.
  DecryptData(QStringLiteral("enc:anything"));
  EXPECT_TRUE(second.crypto.calls.isEmpty());
}

TEST_F(DbusServiceTest, OnlyTheCreatingPeerMaySetProperties) {
  createServerObject();
  const QString id = property("ID").toString();
  SecondPeer second;
  // Each value has a type that fits its property, so what is refused is the peer and not the
  // value.
  const struct {
    const char* name;
    QVariant value;
  } writes[] = {
      {"ID", QStringLiteral("forged\r\nline")},
      {"ServerPort", QVariant::fromValue<ushort>(1)},
      {"oParent", QVariant::fromValue(QDBusObjectPath(QStringLiteral("/second/crypto")))},
      {"Connected", true},
  };
  for (const auto& write : writes)
    EXPECT_EQ(second.setProperty(path_, write.name, write.value),
              QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"))
        << write.name;
  // Read again after the refused writes: an error alone would not show that nothing was changed.
  EXPECT_EQ(property("ID").toString(), id);
  EXPECT_EQ(property("oParent").value<QDBusObjectPath>().path(), QStringLiteral("/host/callback"));
  // The creator still may, with values of the property's type, and reads stay open to all.
  EXPECT_TRUE(setProperty("ID", QStringLiteral("2-9-900")));
  EXPECT_EQ(property("ID").toString(), QStringLiteral("2-9-900"));
  // Even the creator is bound by the property's type: a string is refused for the numeric port.
  // oSocket cannot be set from outside at all, and an unknown name fails too.
  EXPECT_FALSE(setProperty("ServerPort", QStringLiteral("1")));
  EXPECT_FALSE(setProperty("oSocket", QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))));
  EXPECT_FALSE(setProperty("NoSuchProperty", 1));
}

// The limit is lowered to 2 to reach it quickly. Objects count until they are released, and these
// never are, so the third CreateObject is refused and the count stays at 2.
TEST_F(DbusServiceTest, APeerMayHoldOnlySoManyServerObjects) {
  service_->factory().setObjectsPerPeer(2);
  for (int i = 0; i < 2; ++i) {
    auto created = factory_->CreateObject(QStringLiteral("Vistrand.clsVistrand"));
    ASSERT_TRUE(Finish(created) && created.isValid());
  }
  auto third = factory_->CreateObject(QStringLiteral("Vistrand.clsVistrand"));
  ASSERT_TRUE(Finish(third));
  EXPECT_EQ(third.error().type(), QDBusError::LimitsExceeded);
  EXPECT_EQ(service_->factory().objectCount(), 2);
  // Another peer has a share of its own.
  SecondPeer second;
  FactoryInterface secondFactory(kServiceName, kDbusFactoryPath, second.bus());
  auto theirs = secondFactory.CreateObject(QStringLiteral("Vistrand.clsVistrand"));
  ASSERT_TRUE(Finish(theirs) && theirs.isValid()) << theirs.error().message().toStdString();
}

// The argument is 9 characters of prefix and 1024 * 1024 = 1048576 more, 1048585 in all. The
// message must give that length and still stay under 200 characters, so that a caller cannot make
// the service send or log its megabyte back. The same holds for CreateObject, SetComponent and a
// property name.
TEST_F(DbusServiceTest, ErrorTextsQuoteOnlyAShortPrefixOfTheArgument) {
  const QString huge = QStringLiteral("Vistrand.") + QString(1024 * 1024, u'x');
  auto created = factory_->CreateObject(huge);
  ASSERT_TRUE(Finish(created));
  EXPECT_EQ(created.error().name(), kDbusUnknownProgIdError);
  EXPECT_LT(created.error().message().size(), 200) << created.error().message().left(300).toStdString();
  EXPECT_TRUE(created.error().message().contains(QStringLiteral("(1048585 characters)")));
  auto component = factory_->SetComponent(huge, QDBusObjectPath(QStringLiteral("/host/crypto")));
  ASSERT_TRUE(Finish(component));
  EXPECT_EQ(component.error().name(), kDbusUnknownProgIdError);
  EXPECT_LT(component.error().message().size(), 200);
  // Needed only for the last part: reading a property takes an existing object and its path.
  createServerObject();
  QDBusMessage get = QDBusMessage::createMethodCall(
      kServiceName, path_, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << QString::fromLatin1(ServerObjectInterface::staticInterfaceName()) << huge;
  QDBusPendingReply<QDBusVariant> reply = hostBus_.asyncCall(get);
  ASSERT_TRUE(Finish(reply));
  EXPECT_EQ(reply.error().name(), QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"));
  EXPECT_LT(reply.error().message().size(), 200);
}

}  // namespace
}  // namespace vistrand::host
