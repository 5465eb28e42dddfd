#include <gtest/gtest.h>

#include "client/EventWait.h"
#include "dvr/DisplayWindows.h"
#include "dvr/frmDisplayTemplate.h"
#include "dvrsim/DvrSimulator.h"
#include "hostdb/loginpool/TarsenUserPool.h"
#include "server/ServerFixture.h"
#include "support/ReservedPort.h"

namespace vistrand::test {
namespace {

using ws::WaitUntil;

// A server object on a real SQLite host database whose DVR is switched off
// when the service starts: its window retries until the DVR is back, each
// retry with a login of its own from the database pool.
class DvrDownAtStartTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    ASSERT_NE(port_.port(), 0);
    DvrSimulatorSettings settings = DvrSettings();
    settings.keepAliveMs = 0;
    dvr = std::make_unique<DvrSimulator>(settings);  // switched off: it listens once the test says
  }
  void TearDown() override {
    client.reset();
    ServerFixture::TearDown();
    dvr.reset();
  }
  // The event numbers of the event records received so far.
  QStringList EventNumbers() {
    for (const QByteArray& record : client->TakeRecords())
      if (ws::WorkstationClient::IsEventRecord(record))
        events << QString::fromUtf8(record.split('\x1a').value(1));
    return events;
  }

  // The DVR's port, held while it is off, so that nothing else takes it before it is back.
  ReservedPort port_;
  std::unique_ptr<DvrSimulator> dvr;
  std::unique_ptr<ws::WorkstationClient> client;
  QStringList events;
};

TEST_F(DvrDownAtStartTest, TheServerObjectConnectsOnceItsDvrIsUpWithALoginTakenAgain) {
  const auto server = NewServerObject();
  QStringList sCmd = Configuration(3);
  sCmd[2] = sCmd[3] = QString::number(port_.port());
  ASSERT_TRUE(Start(server, sCmd));
  const auto window = DisplayWindowAt(3);
  ASSERT_TRUE(window);
  window->ConnectRetry.setBackoff({60000, 300000, 0.0});  // the test drives every retry itself
  // The failed Connect's answer waits in the ring until the workstation is known to the server
  // object: its event 10316 goes only to the workstations connected by then.
  window->TimerParseXml.stop();
  client = ConnectedClient(server->ServerPort());
  ASSERT_TRUE(client);
  client->SendRecord({"41"});
  ASSERT_FALSE(NextReply(*client).isEmpty());
  window->TimerParseXml.start();
  ASSERT_TRUE(WaitUntil([&] { return window->ConnectRetry.pending(); }));
  ASSERT_TRUE(WaitUntil([&] { return EventNumbers() == QStringList{QStringLiteral("10316")}; }));
  ASSERT_TRUE(window->blnUserReleased);

  // Meanwhile another server object took the login that the failure gave back.
  QString otherUser, otherPassword;
  ASSERT_TRUE(GetTarsenUser(dvrId, otherUser, otherPassword, {}, {}, 0));
  window->ConnectRetry.onRetryTimer();
  // The take is the look-up worker's: nothing leaves before its answer.
  EXPECT_TRUE(window->ConnectRetry.takeUnderWay());
  EXPECT_FALSE(window->ConnectRetry.pending());
  ASSERT_TRUE(WaitUntil([&] { return !window->ConnectRetry.takeUnderWay(); }));
  EXPECT_TRUE(MainLogHas(QStringLiteral("ConnectRetry(") + window->ID +
                         QStringLiteral(") ??? ERROR, no free DVR login, nothing sent to the DVR")));
  EXPECT_TRUE(dvr->requests().isEmpty());
  EXPECT_TRUE(window->ConnectRetry.waitingForLogin());
  EXPECT_EQ(window->ConnectRetry.interval(), ConnectionRetry::kLoginLookMs) << "the pool, not the backoff";

  ASSERT_TRUE(ReleaseTarsenUser(dvrId, otherUser, 0));
  ASSERT_TRUE(dvr->listen(port_.port()));
  window->ConnectRetry.onRetryTimer();
  ASSERT_TRUE(
      WaitUntil([&] { return server->Connected() && EventNumbers().contains(QStringLiteral("10322")); }));
  EXPECT_EQ(EventNumbers(),
            (QStringList{QStringLiteral("10316"), QStringLiteral("10316"), QStringLiteral("10322")}));
  EXPECT_EQ(window->UserName, kDvrUser);
  EXPECT_FALSE(window->blnUserReleased);
  EXPECT_EQ(dvr->loggedInCount(), 1);
  // The login is the window's again: the pool has none to give.
  QString user, password;
  EXPECT_FALSE(GetTarsenUser(dvrId, user, password, {}, {}, 0));
  for (const QString& line : mainLogLines())
    EXPECT_FALSE(line.contains(kClearPassword)) << line.toStdString();
}

}  // namespace
}  // namespace vistrand::test
