/*
 * Runs a server-mode window against the simulated DVR and checks that it retries failed
 * connections until one succeeds, and stops once the closing begins. A test makes the simulator
 * fail, loads the window and lets the failure run its course. It then calls onRetryTimer itself
 * instead of waiting for the backoff. Answers arrive through the event loop, so they are awaited
 * with Pump.
 */
#include <gtest/gtest.h>

#include <functional>

#include "components/dvrcontrol/TarsenApi.h"
#include "dvr/DvrLinkFixture.h"

namespace vistrand {
namespace {

const QString kConnect = QStringLiteral("<REQUEST>Connect</REQUEST>");
// Has to match the log text exactly, since AttemptFailed counts failures by it.
const QString kFailed = QStringLiteral("ConnectRetry(2-3-900) the connection attempt failed");

// A server-mode window whose DVR is down when the service starts.
class ConnectionRetryDvrLinkTest : public test::DvrLinkFixture {
 protected:
  // The connection attempt that sent the n-th Connect has failed and the link is at rest
  // (a Close of ours answered), so that the next attempt starts clean.
  bool AttemptFailed(int n) {
    // A silent DVR never answers, so the response timeout has to be passed by hand, and only after
    // the n-th Connect has arrived.
    if (dvr->faults().silent) {
      if (!Pump([&] { return RequestCount(kConnect) == n; })) return false;
      PassResponseTimeout();
    }
    return Pump([&] {
      // The log line alone is not enough. The link must also be closed and no Close unanswered, or
      // the next attempt would meet the remains of this one.
      return MainLog().count(kFailed) == failuresBefore + n && !window->TarsenAPI1->linkOpen() &&
             window->iCloseRequests == 0;
    });
  }

  // The log outlives the TearDown and SetUp between cases, so the n-th failure of a case is line
  // failuresBefore + n.
  int failuresBefore = 0;  // failures logged by the earlier cases of a table
};

TEST_F(ConnectionRetryDvrLinkTest, AWindowWhoseDvrWasDownConnectsOnceTheDvrComesUp) {
  // Each case pairs a way of being down with the message the host must get. releaseSite is the
  // number the pool records when the login is given back: 4 when no connection came about, 2 when
  // the log-in was refused.
  const struct {
    const char* name;
    const char* message;
    std::int16_t releaseSite;
    std::function<void(DvrSimulator&, bool)> setDown;
  } cases[] = {
      {"not listening", "UNABLE TO FIND SERVER", 4,
       [](DvrSimulator& dvr, bool down) { down ? dvr.stopListening() : void(dvr.listen()); }},
      {"never answers", "SERVER NOT RESPONDING", 4,
       [](DvrSimulator& dvr, bool down) { dvr.faults().silent = down; }},
      {"refuses the log-in", "CONNECTED BUT LOG IN FAILED", 2,
       [](DvrSimulator& dvr, bool down) { dvr.faults().refuseLogin = down; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives each case a new window and simulator. The calls stay paired, since the test framework
    // makes the first SetUp and the last TearDown.
    TearDown();
    SetUp();
    failuresBefore = static_cast<int>(MainLog().count(kFailed));
    c.setDown(*dvr, true);
    // A spread of 0.0 makes the delays exact: 1000 ms after the first failure, 2000 ms after the
    // second.
    window->ConnectRetry.setBackoff({1000, 60000, 0.0});
    window->Load();
    ASSERT_TRUE(AttemptFailed(1));
    ASSERT_TRUE(window->ConnectRetry.pending());
    EXPECT_EQ(window->ConnectRetry.interval(), 1000);
    window->ConnectRetry.onRetryTimer();
    ASSERT_TRUE(AttemptFailed(2));
    EXPECT_EQ(window->ConnectRetry.interval(), 2000);
    // One host event for the DVR being down, not one per attempt.
    ASSERT_EQ(parent->hostEvents.size(), 1u);
    EXPECT_EQ(parent->hostEvents[0].eventId, 10316);
    EXPECT_EQ(parent->hostEvents[0].message, QString::fromLatin1(c.message));

    // The DVR comes up before the second retry, so the third Connect succeeds.
    c.setDown(*dvr, false);
    window->ConnectRetry.onRetryTimer();
    ASSERT_TRUE(ConnectedAndPolling());
    ASSERT_TRUE(Pump([&] { return parent->sentEvents.size() == 1; }));
    EXPECT_EQ(parent->sentEvents[0].EventID, 10322);
    EXPECT_EQ(dvr->loggedInCount(), 1);
    EXPECT_FALSE(window->ConnectRetry.pending());
    EXPECT_EQ(window->sConnectedVS, QStringLiteral("Vistrand-3"));
    // Each failure gave the login back, each retry took one again.
    EXPECT_EQ(pool.attempts, (std::vector<std::int16_t>{c.releaseSite, c.releaseSite}));
    // Three Connects but two takes, as the first used the login the window already had.
    EXPECT_EQ(pool.takes, 2);
    EXPECT_FALSE(window->blnUserReleased);
    EXPECT_TRUE(MainLog().contains(QStringLiteral(
        "ConnectRetry(2-3-900) connected to the DVR again after 2 retries, DVRIP=127.0.0.1;")));
    EXPECT_FALSE(MainLog().contains(QStringLiteral("s3cret!")));
  }
}

TEST_F(ConnectionRetryDvrLinkTest, NoRetryAfterTheClosingHasBegun) {
  dvr->stopListening();
  window->Load();
  ASSERT_TRUE(AttemptFailed(1));
  ASSERT_TRUE(window->ConnectRetry.pending());
  window->DeviceFormClose();
  EXPECT_FALSE(window->ConnectRetry.pending());
  // With no connection and no Connect outstanding, the closing ends within the call, so no Pump is
  // needed.
  EXPECT_EQ(parent->Notices().last(), QStringLiteral("Can Close Form|2-3-900"));
  EXPECT_TRUE(MainLog().contains(QStringLiteral(
      "Tarsen, frmDisplayTemplate, ConnectRetry(2-3-900) retry 1 cancelled, the window is closing;")));
  // The DVR listens again, so a Connect sent by mistake could succeed. The timer call below plays
  // a timeout that arrives after the cancelling.
  ASSERT_TRUE(dvr->listen());
  window->ConnectRetry.onRetryTimer();
  EXPECT_EQ(parent->Requests().count(), 1);  // the first Connect only
  EXPECT_TRUE(MainLog().contains(QStringLiteral(
      "Tarsen, frmDisplayTemplate, ConnectRetry(2-3-900) retry 1 dropped, the window is closing;")));
}

TEST_F(ConnectionRetryDvrLinkTest, AFailureAnsweredAfterTheClosingHasBegunIsNotRetried) {
  dvr->faults().silent = true;
  window->Load();
  // Waits until the Connect is out, so that the closing begins with an answer outstanding.
  ASSERT_TRUE(Pump([&] { return RequestCount(kConnect) == 1; }));
  window->DeviceFormClose();
  EXPECT_FALSE(window->blnInDeviceFormCloseStep4);  // the closing waits for the Connect's answer
  PassResponseTimeout();
  ASSERT_TRUE(Pump([&] { return !parent->hostEvents.empty(); }));
  EXPECT_EQ(parent->hostEvents[0].message, QStringLiteral("SERVER NOT RESPONDING"));
  // The failure is still told to the host, and it also stands as the awaited answer that lets the
  // closing reach its last step.
  EXPECT_TRUE(window->blnInDeviceFormCloseStep4);
  EXPECT_FALSE(window->ConnectRetry.pending());
  EXPECT_TRUE(MainLog().contains(
      QStringLiteral("ConnectRetry(2-3-900) the connection attempt failed, no retry, the window is closing, "
                     "sMessage=SERVER NOT RESPONDING;")));
}

}  // namespace
}  // namespace vistrand
