#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "components/dvrcontrol/TarsenApi.h"
#include "dvr/DisplayWindowFixture.h"
#include "dvrsim/DvrSimulator.h"
#include "foundation/Clock.h"

namespace vistrand {
namespace {

// A server-mode display window with its real DVR control, talking over TCP on
// 127.0.0.1 to a simulated TX8100.
class DisplayWindowDvrLinkTest : public test::DisplayWindowFixture {
 protected:
  void SetUp() override {
    DisplayWindowFixture::SetUp();
    DvrSimulatorSettings settings;
    settings.logicalName = QStringLiteral("Vistrand-3");
    settings.users.insert(QStringLiteral("operator"), QStringLiteral("s3cret!"));
    settings.keepAliveMs = 0;
    dvr = std::make_unique<DvrSimulator>(settings);
    ASSERT_TRUE(dvr->listen());
    FillWindow(QStringLiteral("127.0.0.1"), QString::number(dvr->port()));
    SetMonotonicClock([this] { return now; });
  }
  void TearDown() override {
    window->TimerParseXml.stop();
    dvr.reset();
    DisplayWindowFixture::TearDown();
  }

  // Runs the event loop and the parse timer's handler until done() holds (at most 5 s).
  template <typename Done>
  bool Pump(Done done) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      Tick();
      if (done()) return true;
    }
    return false;
  }
  bool Requested(const QString& start) const {
    for (const QString& text : dvr->requests()) {
      if (text.startsWith(start)) return true;
    }
    return false;
  }
  int RequestCount(const QString& start) const {
    int n = 0;
    for (const QString& text : dvr->requests()) n += text.startsWith(start) ? 1 : 0;
    return n;
  }
  bool ConnectedAndPolling() {
    return Pump([&] {
      return window->blnVistrandConnected && Requested(QStringLiteral("<REQUEST>EventPolling</REQUEST>"));
    });
  }

  qint64 now = 1'000'000;
  std::unique_ptr<DvrSimulator> dvr;
};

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
      now += TarsenApi::kDefaultResponseTimeoutMs + 1;
      window->TarsenAPI1->onResponseTimeout();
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
  now += TarsenApi::kDefaultResponseTimeoutMs + 1;
  window->TarsenAPI1->onResponseTimeout();
  ASSERT_TRUE(Pump([&] { return window->blnInDeviceFormCloseStep4; }));
  EXPECT_EQ(parent->Notices().last(), QStringLiteral("Can Close Form|2-3-900"));
}

}  // namespace
}  // namespace vistrand
