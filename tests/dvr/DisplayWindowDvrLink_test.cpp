#include <gtest/gtest.h>

#include "components/dvrcontrol/TarsenApi.h"
#include "dvr/DvrLinkFixture.h"

namespace vistrand {
namespace {

// The window's real DVR control over TCP to a simulated TX8100.
using DisplayWindowDvrLinkTest = test::DvrLinkFixture;

TEST_F(DisplayWindowDvrLinkTest, ConnectsLogsInEnablesEventPollingAndTellsTheHost) {
  window->Load();
  ASSERT_TRUE(ConnectedAndPolling());
  EXPECT_TRUE(parent->connected);
  EXPECT_EQ(dvr->loggedInCount(), 1);
  EXPECT_TRUE(Requested(
      QStringLiteral("<REQUEST>EventPolling</REQUEST><VS>Vistrand-3</VS><COMMAND>Enable</COMMAND>")));
  ASSERT_TRUE(Pump([&] { return !parent->sentEvents.empty(); }));
  EXPECT_EQ(parent->sentEvents[0].EventID, 10322);
  EXPECT_EQ(parent->sentEvents[0].DVRIP, QStringLiteral("127.0.0.1"));
  EXPECT_FALSE(MainLog().contains(QStringLiteral("s3cret!")));
}

TEST_F(DisplayWindowDvrLinkTest, AConnectedServerWindowClosesInTwoExchanges) {
  window->Load();
  ASSERT_TRUE(ConnectedAndPolling());
  window->DeviceFormClose();
  ASSERT_TRUE(Pump([&] { return window->blnInDeviceFormCloseStep4; }));
  EXPECT_EQ(RequestCount(QStringLiteral("<REQUEST>Close</REQUEST>")), 1);
  EXPECT_EQ(parent->Notices().last(), QStringLiteral("Can Close Form|2-3-900"));
  EXPECT_TRUE(parent->hostEvents.empty());
  ASSERT_TRUE(window->Unload());
  EXPECT_EQ(parent->formClosed, QStringList(QStringLiteral("2-3-900")));
}

TEST_F(DisplayWindowDvrLinkTest, EachFailedConnectionReachesTheHostAsEvent10316) {
  const struct {
    const char* name;
    const char* message;
  } cases[] = {{"unknown logical name", "UNABLE TO FIND SERVER"},
               {"nobody listening", "UNABLE TO FIND SERVER"},
               {"a DVR that never answers", "SERVER NOT RESPONDING"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const QString name = QString::fromLatin1(c.name);
    if (name == QStringLiteral("unknown logical name")) window->sLogicalName = QStringLiteral("Other");
    if (name == QStringLiteral("nobody listening")) dvr->stopListening();
    if (name == QStringLiteral("a DVR that never answers")) dvr->faults().silent = true;
    window->Load();
    if (dvr->faults().silent) {
      ASSERT_TRUE(Pump([&] { return Requested(QStringLiteral("<REQUEST>Connect</REQUEST>")); }));
      PassResponseTimeout();
    }
    ASSERT_TRUE(Pump([&] { return !parent->hostEvents.empty(); }));
    EXPECT_EQ(parent->hostEvents[0].eventId, 10316);
    EXPECT_EQ(parent->hostEvents[0].message, QString::fromLatin1(c.message));
    EXPECT_FALSE(window->Connected);
    EXPECT_TRUE(window->sLogicalName.isEmpty());
    EXPECT_EQ(pool.attempts, std::vector<std::int16_t>{4});
  }
}

TEST_F(DisplayWindowDvrLinkTest, ARefusedLogInIsClosedAndTheLoginGivenBack) {
  dvr->faults().refuseLogin = true;
  window->Load();
  ASSERT_TRUE(Pump([&] { return window->blnConnectionFailed; }));
  EXPECT_TRUE(Pump([&] { return RequestCount(QStringLiteral("<REQUEST>Close</REQUEST>")) == 1; }));
  EXPECT_EQ(pool.attempts, std::vector<std::int16_t>{2});
  EXPECT_FALSE(window->Connected);
  // Unattended nobody sees the message box: the host and the main log hear of it.
  ASSERT_EQ(parent->hostEvents.size(), 1u);
  EXPECT_EQ(parent->hostEvents[0].eventId, 10316);
  EXPECT_EQ(parent->hostEvents[0].message, QStringLiteral("CONNECTED BUT LOG IN FAILED"));
  const QString log = MainLog();
  EXPECT_TRUE(
      log.contains(QStringLiteral("Tarsen, frmDisplayTemplate, ProcessResponse(2-3-900) ??? Error ###, Case "
                                  "TagConnect, the DVR refused the "
                                  "connection, sMessage=CONNECTED BUT LOG IN FAILED, DVRIP=127.0.0.1, "
                                  "DVRName=Lobby DVR, UserName=operator, "
                                  "Password=********;")));
  EXPECT_FALSE(log.contains(QStringLiteral("s3cret!")));
}

TEST_F(DisplayWindowDvrLinkTest, ADroppedLinkIsReportedAndTheRestoredLinkConnectsAgain) {
  window->Load();
  ASSERT_TRUE(ConnectedAndPolling());
  ASSERT_TRUE(Pump([&] { return parent->sentEvents.size() == 1; }));
  dvr->dropLinks();
  ASSERT_TRUE(Pump([&] { return !window->blnVistrandConnected && !parent->hostEvents.empty(); }));
  EXPECT_EQ(parent->hostEvents[0].eventId, 10316);
  EXPECT_EQ(parent->hostEvents[0].message, QStringLiteral("SERVER CLOSED"));
  // The control restores the link and sends the Connect again: the DVR's answer
  // brings the window back the normal way.
  ASSERT_TRUE(Pump([&] {
    if (window->TarsenAPI1->restoringLink()) {
      now += TarsenApi::kDefaultReconnectMaximumMs;
      window->TarsenAPI1->onReconnectTick();
    }
    return window->blnVistrandConnected && parent->sentEvents.size() == 2;
  }));
  EXPECT_EQ(parent->sentEvents[1].EventID, 10322);
  EXPECT_TRUE(Pump([&] { return RequestCount(QStringLiteral("<REQUEST>EventPolling</REQUEST>")) == 2; }));
  EXPECT_EQ(parent->hostEvents.size(), 1u);
}

TEST_F(DisplayWindowDvrLinkTest, ADvrThatNeverAnswersTheCloseStillLetsTheWindowClose) {
  window->Load();
  ASSERT_TRUE(ConnectedAndPolling());
  dvr->faults().silent = true;
  window->DeviceFormClose();
  ASSERT_TRUE(Pump([&] { return RequestCount(QStringLiteral("<REQUEST>Close</REQUEST>")) == 1; }));
  EXPECT_FALSE(window->blnInDeviceFormCloseStep4);
  PassResponseTimeout();
  ASSERT_TRUE(Pump([&] { return window->blnInDeviceFormCloseStep4; }));
  EXPECT_EQ(parent->Notices().last(), QStringLiteral("Can Close Form|2-3-900"));
}

}  // namespace
}  // namespace vistrand
