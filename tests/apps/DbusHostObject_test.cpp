/*
 * Calls a DbusHostObject over a real session bus and compares what reaches a TestHostPeer, which
 * records its calls as text. The calls leave on service_ and arrive on host_, two connections of
 * one process, so they pass through the bus as between two programs. SetUp must register the peer
 * before a test calls the object.
 */
#include "host/dbus/DbusHostObject.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "HostObjectAdaptor.h"
#include "com/HostReferences.h"
#include "com/ResourceText.h"
#include "dbus/SessionBus.h"
#include "dbus/TestHostPeer.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand::host {
namespace {

// The service's side and the host's side on two connections of their own.
class DbusHostObjectTest : public test::ProgramFolderFixture {
 protected:
  // The adaptor is a child of peer_ and is deleted with it. It is attached before registerObject,
  // which by default exports an object's adaptors. The peer is addressed by its connection's
  // unique name, so no bus name has to be claimed.
  void SetUp() override {
    ProgramFolderFixture::SetUp();
    VISTRAND_REQUIRE_SESSION_BUS();
    service_ = test::ConnectToSessionBus(QStringLiteral("host-object-service"));
    host_ = test::ConnectToSessionBus(QStringLiteral("host-object-peer"));
    ASSERT_TRUE(service_.isConnected() && host_.isConnected());
    new HostObjectAdaptor(&peer_);
    ASSERT_TRUE(host_.registerObject(QStringLiteral("/host/ext"), &peer_));
    object_ = std::make_shared<DbusHostObject>(service_, host_.baseService(),
                                               QDBusObjectPath(QStringLiteral("/host/ext")));
  }
  // Host() outlives the test, so the reference one test leaves there is dropped along with object_
  // before the connections they were made with are closed.
  void TearDown() override {
    Host().oOrvinta.reset();
    object_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("host-object-service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("host-object-peer"));
    ProgramFolderFixture::TearDown();
  }

  QDBusConnection service_{QString()}, host_{QString()};
  test::TestHostPeer peer_;
  std::shared_ptr<DbusHostObject> object_;
};

TEST_F(DbusHostObjectTest, CallsWithAResultComeBackWithIt) {
  peer_.connectionStringValue = QStringLiteral("sqlite:host.db");
  EXPECT_EQ(object_->ConnectionString(), QStringLiteral("sqlite:host.db"));
  EXPECT_EQ(object_->GetResourceString(3427), QStringLiteral("text 3427"));
  EXPECT_EQ(object_->GRS(3581, QStringLiteral("DVR"), {QStringLiteral("a"), QStringLiteral("b")}),
            QStringLiteral("text 3581 for DVR"));
  EXPECT_EQ(object_->Decrypt(QStringLiteral("enc:pass")).toString(), QStringLiteral("pass"));
  // Reading the connection string is not in this list; the peer records it apart from calls. GRS
  // shows its list argument joined with a bar.
  EXPECT_EQ(peer_.calls,
            (QStringList{QStringLiteral("GetResourceString(3427)"), QStringLiteral("GRS(3581, DVR, a|b)"),
                         QStringLiteral("Decrypt(enc:pass)")}));
}

TEST_F(DbusHostObjectTest, CallbacksArriveInTheOrderSent) {
  QSignalSpy called(&peer_, &test::TestHostPeer::called);
  object_->IDVR_Callback(205, 1, QStringLiteral("record"), 24);
  QString sData2 = QStringLiteral("1-3-900");
  object_->CallbackTarsen(0, QStringLiteral("Can Close Form"), sData2);
  // Neither call hands back a result to wait for, so the peer's signals are awaited: at most 100
  // times 50 ms, five seconds, ending as soon as both have arrived.
  for (int i = 0; i < 100 && called.size() < 2; ++i) called.wait(50);
  EXPECT_EQ(peer_.calls, (QStringList{QStringLiteral("IDVR_Callback(205, 1, record, 24)"),
                                      QStringLiteral("CallbackTarsen(0, Can Close Form, 1-3-900)")}));
}

// The peer is on the bus but has nothing at this path, so the bus answers with UnknownObject. GRS2
// reaches the object through Host(), and the caller sees an empty string while the error goes to
// the main log.
TEST_F(DbusHostObjectTest, AMissingObjectFailsTheCallerLikeAMissingMember) {
  Host().oOrvinta = std::make_shared<DbusHostObject>(service_, host_.baseService(),
                                                     QDBusObjectPath(QStringLiteral("/host/none")));
  EXPECT_EQ(GRS2(3427), QString());
  const QString log = mainLogLines().join(u'\n');
  EXPECT_TRUE(log.contains(QStringLiteral("??? modAllConst, GRS2() ??? ERROR"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"))) << log.toStdString();
}

}  // namespace
}  // namespace vistrand::host
