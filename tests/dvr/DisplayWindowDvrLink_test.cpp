/*
 * Follows whole connections between the window and a simulated DVR, where answers come over the
 * network instead of being fed in by the test. They arrive through the event loop, so each step
 * waits in Pump for a condition before the results are checked. Faults set on dvr make it refuse
 * the login or fall silent, and PassResponseTimeout ends the wait for an answer that will not
 * come. The longest test covers lost links and the reconnects that follow.
 */
#include <gtest/gtest.h>

#include <functional>

#include "components/dvrcontrol/TarsenApi.h"
#include "dvr/DvrLinkFixture.h"
#include "foundation/LimitedLog.h"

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
  // The host event is waited for on its own, as it need not be there the moment polling is
  // enabled.
  ASSERT_TRUE(Pump([&] { return !parent->sentEvents.empty(); }));
  EXPECT_EQ(parent->sentEvents[0].EventID, 10322);
  EXPECT_EQ(parent->sentEvents[0].DVRIP, QStringLiteral("127.0.0.1"));
  EXPECT_FALSE(MainLog().contains(QStringLiteral("s3cret!")));
}

TEST_F(DisplayWindowDvrLinkTest, AConnectedServerWindowClosesInTwoExchanges) {
  window->Load();
  ASSERT_TRUE(ConnectedAndPolling());
  window->DeviceFormClose();
  // Only the simulator's answer to the Close brings the window to step 4, so this wait covers the
  // full exchange.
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
    // The first two cases share a message: to the host, an unknown name and a closed port look the
    // same. Only the silent DVR is told apart, through the timeout.
    const char* message;
  } cases[] = {{"unknown logical name", "UNABLE TO FIND SERVER"},
               {"nobody listening", "UNABLE TO FIND SERVER"},
               {"a DVR that never answers", "SERVER NOT RESPONDING"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const QString name = QString::fromLatin1(c.name);
    // The fault has to be in place between SetUp and Load, as Load starts the attempt.
    if (name == QStringLiteral("unknown logical name")) window->sLogicalName = QStringLiteral("Other");
    if (name == QStringLiteral("nobody listening")) dvr->stopListening();
    if (name == QStringLiteral("a DVR that never answers")) dvr->faults().silent = true;
    window->Load();
    if (dvr->faults().silent) {
      // The Connect must be out before the timeout is passed, or no request would be waiting to
      // run into it.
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
  // The Close gets a wait of its own, since the failure flag may be seen before the request has
  // gone out.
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

TEST_F(DisplayWindowDvrLinkTest, AnUnaskedRefusalFromTheDvrLeavesTheSessionAndTheLoginAlone) {
  window->Load();
  ASSERT_TRUE(ConnectedAndPolling());
  ASSERT_TRUE(Pump([&] { return !parent->sentEvents.empty(); }));
  // Eight rounds of two texts make sixteen unasked answers, enough to run into the limit on
  // repeated log lines checked at the end.
  for (int i = 0; i < 8; ++i) {
    dvr->sendToAll(QStringLiteral(
        "<RESPONSE>CONNECT</RESPONSE><VS>Vistrand-3</VS><MESSAGE>CONNECTED BUT LOG IN FAILED</MESSAGE>"));
    dvr->sendToAll(
        QStringLiteral("<RESPONSE>CLOSE</RESPONSE><VS>Vistrand-3</VS><MESSAGE>SERVER CLOSED</MESSAGE>"));
  }
  ASSERT_TRUE(Pump([&] { return MainLog().contains(QStringLiteral("an answer to no request of ours")); }));
  int passes = 0;
  // The condition turns true on its 51st call. These extra passes let the remaining texts be
  // handled, so that the checks below for things that must not happen mean something.
  Pump([&] { return ++passes > 50; });
  EXPECT_TRUE(window->Connected);
  EXPECT_FALSE(window->blnConnectionFailed);
  EXPECT_TRUE(parent->hostEvents.empty());
  EXPECT_TRUE(pool.attempts.empty()) << "the login is not given back";
  EXPECT_EQ(RequestCount(QStringLiteral("<REQUEST>Close</REQUEST>")), 0);
  // Still the first Connect alone: the unasked SERVER CLOSED did not start a reconnect either.
  EXPECT_EQ(RequestCount(QStringLiteral("<REQUEST>Connect</REQUEST>")), 1);
  EXPECT_EQ(MainLog().count(QStringLiteral("an answer to no request of ours, ignored")),
            LimitedLog::kFirstLines);
}

// A logged-in link that is lost, three ways, and a DVR that is back after
// `downAttempts` failed reconnects: one host event per distinct message, a
// first reconnect within 1 s, the backoff doubling, event 10322 when back.
TEST_F(DisplayWindowDvrLinkTest, ALostLinkIsReportedOnceAndTheReconnectPolicyBringsTheDvrBack) {
  const struct {
    const char* name;
    // These functions read dvr through the fixture when they are called, after SetUp has run for
    // the case, so they must not capture the simulator itself.
    std::function<void()> lose;
    std::function<void(DvrSimulator&)> comeBack;
    int downAttempts;
    QStringList hostMessages;
  } cases[] = {
      {"links dropped",
       [this] { dvr->dropLinks(); },
       [](DvrSimulator&) {},
       0,
       {QStringLiteral("SERVER CLOSED")}},
      {"stops listening and comes back",
       [this] { dvr->stopListening(); },
       [](DvrSimulator& dvr) { ASSERT_TRUE(dvr.listen()); },
       2,
       {QStringLiteral("SERVER CLOSED"), QStringLiteral("UNABLE TO FIND SERVER")}},
      {"falls silent",
       [this] {
         // The DVR keeps the link open but stops answering. Moving the clock three keep-alive
         // periods on makes the silence check send a probe, which is the second EventPolling
         // request after the one from the login. Only when the probe's own timeout passes does the
         // link count as lost.
         dvr->faults().silent = true;
         now += 3 * TarsenApi::kDefaultKeepAlivePeriodMs;
         window->TarsenAPI1->onSilenceCheck();
         ASSERT_TRUE(window->TarsenAPI1->linkProbing());
         ASSERT_TRUE(
             Pump([&] { return RequestCount(QStringLiteral("<REQUEST>EventPolling</REQUEST>")) == 2; }));
         PassResponseTimeout();
       },
       [](DvrSimulator& dvr) { dvr.faults().silent = false; },
       0,
       {QStringLiteral("SERVER CLOSED")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // The checks below need exact intervals from this backoff: 1000 ms first, then 2000 and 4000.
    window->ConnectRetry.setBackoff({1000, 60000, 0.0});
    window->Load();
    ASSERT_TRUE(ConnectedAndPolling());
    ASSERT_TRUE(Pump([&] { return parent->sentEvents.size() == 1; }));
    c.lose();
    ASSERT_TRUE(Pump([&] { return !window->blnVistrandConnected && window->ConnectRetry.pending(); }));
    EXPECT_EQ(window->ConnectRetry.interval(), 1000) << "the first reconnect within a second";
    // A failed first attempt gives the login back, but a lost link will need it again for the
    // reconnect.
    EXPECT_FALSE(window->blnUserReleased) << "the lost link keeps its login";
    for (int k = 0; k < c.downAttempts; ++k) {
      // The timer's handler is called directly, so the test does not have to sit out the interval.
      window->ConnectRetry.onRetryTimer();
      ASSERT_TRUE(Pump([&] { return window->blnConnectionFailed && window->ConnectRetry.pending(); }));
      // The shift doubles the interval with each failure: 2000 ms for k = 0 and 4000 ms for k = 1.
      EXPECT_EQ(window->ConnectRetry.interval(), 2000 << k);
    }
    c.comeBack(*dvr);
    window->ConnectRetry.onRetryTimer();
    // The first event came from the original login, so the return of the DVR makes it two.
    ASSERT_TRUE(Pump([&] { return window->blnVistrandConnected && parent->sentEvents.size() == 2; }));
    EXPECT_EQ(parent->sentEvents[1].EventID, 10322);
    // At least two, not exactly two, because in the silent case the probe has already been
    // counted.
    EXPECT_TRUE(Pump([&] { return RequestCount(QStringLiteral("<REQUEST>EventPolling</REQUEST>")) >= 2; }));
    QStringList messages;
    for (const auto& event : parent->hostEvents) {
      EXPECT_EQ(event.eventId, 10316);
      messages << event.message;
    }
    // When the DVR stops listening, the lost link and two failed reconnects make three failures
    // but only two messages, as the repeated UNABLE TO FIND SERVER is reported once.
    EXPECT_EQ(messages, c.hostMessages);
    // The window has logged in twice by now, so this counts the sessions open at present: the lost
    // one must not linger at the DVR.
    EXPECT_EQ(dvr->loggedInCount(), 1);
    EXPECT_FALSE(window->ConnectRetry.pending());
    EXPECT_TRUE(
        MainLog().contains(QStringLiteral("ConnectRetry(2-3-900) the link to the DVR was lost, "
                                          "sMessage=SERVER CLOSED, DVRIP=127.0.0.1, DVRName=Lobby DVR, "
                                          "reported to the host=True, retry 1 in 1000 ms;")));
  }
}

TEST_F(DisplayWindowDvrLinkTest, ADvrThatNeverAnswersTheCloseStillLetsTheWindowClose) {
  window->Load();
  ASSERT_TRUE(ConnectedAndPolling());
  // Silence starts only after the login, so the Close is the request left without an answer.
  dvr->faults().silent = true;
  window->DeviceFormClose();
  ASSERT_TRUE(Pump([&] { return RequestCount(QStringLiteral("<REQUEST>Close</REQUEST>")) == 1; }));
  // Sending the Close is not enough for the last step. The control's response timeout has to stand
  // in for the answer, which is what frees the window below.
  EXPECT_FALSE(window->blnInDeviceFormCloseStep4);
  PassResponseTimeout();
  ASSERT_TRUE(Pump([&] { return window->blnInDeviceFormCloseStep4; }));
  EXPECT_EQ(parent->Notices().last(), QStringLiteral("Can Close Form|2-3-900"));
}

}  // namespace
}  // namespace vistrand
