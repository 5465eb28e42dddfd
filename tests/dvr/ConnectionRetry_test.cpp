/*
 * Checks the retry's delays, its messages to the host and its use of the login pool without a DVR.
 * Load sends the first Connect, the test passes in an answer, and a failure arms the retry, which
 * the test fires through onRetryTimer. When no login can be had, the window sends nothing and
 * looks at the pool again at intervals. The results are read from the recorded requests, host
 * events, pool counts and log.
 */
#include <gtest/gtest.h>

#include "dvr/DisplayWindowFixture.h"

namespace vistrand {
namespace {

const QString kLoggedIn =
    QStringLiteral("<RESPONSE>Connect</RESPONSE><MESSAGE>CONNECTED AND LOGGED IN</MESSAGE>");

QString ConnectAnswer(const QString& message) {
  return QStringLiteral("<RESPONSE>Connect</RESPONSE><MESSAGE>") + message + QStringLiteral("</MESSAGE>");
}

// The retry of a window whose control is cut off: the test answers every Connect itself.
class ConnectionRetryTest : public test::DisplayWindowFixture {
 protected:
  // The window is filled after the base set-up has made it. The control is detached before a test
  // calls Load, so no Connect reaches a real connection.
  void SetUp() override {
    DisplayWindowFixture::SetUp();
    FillWindow(QStringLiteral("127.0.0.1"), QStringLiteral("9"));
    DetachControl();
  }
  int Connects() const {
    int n = 0;
    // The closing bracket is left off, so the match needs only the beginning of the request,
    // whatever follows it.
    for (const QString& text : parent->Requests())
      n += text.startsWith(QStringLiteral("<REQUEST>Connect")) ? 1 : 0;
    return n;
  }
  QStringList HostMessages() const {
    QStringList messages;
    for (const auto& event : parent->hostEvents) {
      // Checked while collecting, so each test that reads the messages also proves the event ID.
      EXPECT_EQ(event.eventId, 10316);
      messages << event.message;
    }
    return messages;
  }
};

TEST_F(ConnectionRetryTest, RetriesBackOffToAMinuteAndTheHostHearsEachMessageOncePerOutage) {
  const QString down = QStringLiteral("UNABLE TO FIND SERVER");
  const QString refused = QStringLiteral("CONNECTED BUT LOG IN FAILED");
  window->ConnectRetry.setBackoff({1000, 60000, 0.0});
  window->Load();
  Respond(ConnectAnswer(down));
  // The delay doubles from 1000 ms. After 32000 the next would be 64000, which the limit cuts to
  // 60000, where it stays.
  const int expected[] = {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000};
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(window->ConnectRetry.pending());
    EXPECT_EQ(window->ConnectRetry.interval(), expected[k]);
    EXPECT_TRUE(MainLog().contains(
        QStringLiteral("Tarsen, frmDisplayTemplate, ConnectRetry(2-3-900) the connection attempt failed, "
                       "sMessage=UNABLE TO FIND SERVER, DVRIP=127.0.0.1, DVRName=Lobby DVR, reported to the "
                       "host=") +
        (k == 0 ? QStringLiteral("True") : QStringLiteral("False")) + QStringLiteral(", retry ") +
        QString::number(k + 1) + QStringLiteral(" in ") + QString::number(expected[k]) +
        QStringLiteral(" ms;")));
    window->ConnectRetry.onRetryTimer();
    // Each retry connects under the configured logical name with a login taken again.
    EXPECT_EQ(Connects(), k + 2);
    EXPECT_TRUE(parent->Requests().last().contains(QStringLiteral("<VS>Vistrand-3</VS>")));
    // One less than the Connects, since the first one used the login the window already had.
    EXPECT_EQ(pool.takes, k + 1);
    // The last round leaves its Connect unanswered, so that the refusal below can be the answer to
    // it.
    if (k < 7) Respond(ConnectAnswer(down));
  }
  // Eight failures with the same text make one host event. Only the first log line says reported
  // to the host=True.
  EXPECT_EQ(HostMessages(), QStringList{down});
  Respond(ConnectAnswer(refused));  // the DVR is back but refuses: new news
  EXPECT_EQ(HostMessages(), (QStringList{down, refused}));
  window->ConnectRetry.onRetryTimer();
  Respond(ConnectAnswer(down));  // and down again: already told in this outage
  EXPECT_EQ(HostMessages(), (QStringList{down, refused}));
  window->ConnectRetry.onRetryTimer();
  Respond(kLoggedIn);
  EXPECT_TRUE(window->Connected);
  EXPECT_FALSE(window->ConnectRetry.pending());
  // Success sets the count back to 0, while the log line below still names all 10 retries: eight
  // from the loop and two after it.
  EXPECT_EQ(window->ConnectRetry.retries(), 0);
  EXPECT_TRUE(MainLog().contains(QStringLiteral(
      "Tarsen, frmDisplayTemplate, ConnectRetry(2-3-900) connected to the DVR again after 10 retries, "
      "DVRIP=127.0.0.1;")));
  // After a connection the next failure is told again and the backoff starts afresh.
  Respond(ConnectAnswer(down));
  // The connection ended the outage, so a message already told before it counts as new.
  EXPECT_EQ(HostMessages(), (QStringList{down, refused, down}));
  EXPECT_EQ(window->ConnectRetry.interval(), 1000);
}

TEST_F(ConnectionRetryTest, TheDefaultBackoffSpreadsTheFirstRetryWithinASecond) {
  window->Load();
  Respond(ConnectAnswer(QStringLiteral("UNABLE TO FIND SERVER")));
  ASSERT_TRUE(window->ConnectRetry.pending());
  // No backoff is set here, so the default applies. Its delay is spread, so only the limits can be
  // checked: from 750 ms up to the full 1000 ms.
  EXPECT_LE(window->ConnectRetry.interval(), 1000);
  EXPECT_GE(window->ConnectRetry.interval(), 750);
}

// Without a login of its own the window sends nothing to the DVR; the pool is
// looked at every 5 s whatever the backoff has reached.
TEST_F(ConnectionRetryTest, WithoutAFreeLoginNothingIsSentAndThePoolIsLookedAtEveryFiveSeconds) {
  const QString kNoLoginLine = QStringLiteral(
      "ConnectRetry(2-3-900) ??? ERROR, no free DVR login, nothing sent to the DVR, DVR_ID_DVR_Config=12, "
      "reported to the host=True, the pool is looked at every 5000 ms;");
  const struct {
    const char* name;
    // 0 has no login from the start. 6 lets the backoff grow first, to show that the wait for a
    // login does not take over its long delay.
    int failuresFirst;  // failed attempts before the pool runs dry
  } cases[] = {{"no login at start-up", 0}, {"the pool runs dry after six failures", 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    window->ConnectRetry.setBackoff({1000, 60000, 0.0});
    const qsizetype noLoginLinesBefore = MainLog().count(kNoLoginLine);  // the log outlives a case
    if (c.failuresFirst == 0) {
      pool.freeLogin = false;
      window->blnUserReleased = true;  // as the server object leaves a window it found no login for
      window->Load();
    } else {
      window->Load();
      for (int k = 0; k < c.failuresFirst; ++k) {
        Respond(ConnectAnswer(QStringLiteral("CONNECTION FAILED")));
        // The timer is not fired after the sixth failure. That retry has to find the pool empty,
        // so it follows below once freeLogin is false.
        if (k + 1 < c.failuresFirst) window->ConnectRetry.onRetryTimer();
      }
      // Five doublings after the first failure: 1000 ms becomes 32000 ms.
      ASSERT_EQ(window->ConnectRetry.interval(), 32000);
      pool.freeLogin = false;
      window->ConnectRetry.onRetryTimer();
    }
    const int connectsBefore = Connects();
    // Load and five retries make six Connects. The retry that found the pool empty sent none.
    EXPECT_EQ(connectsBefore, c.failuresFirst);
    for (int look = 0; look < 3; ++look) {
      ASSERT_TRUE(window->ConnectRetry.waitingForLogin());
      // The fixed look interval replaces the 32000 ms that the backoff had reached.
      EXPECT_EQ(window->ConnectRetry.interval(), ConnectionRetry::kLoginLookMs);
      window->ConnectRetry.onRetryTimer();
    }
    EXPECT_EQ(Connects(), connectsBefore) << "nothing goes to the DVR without a login";
    // Several looks found no login, but the host and the log are told once for the whole wait.
    EXPECT_EQ(HostMessages().count(ConnectionRetry::kNoFreeLoginMessage), 1);
    EXPECT_EQ(MainLog().count(kNoLoginLine), noLoginLinesBefore + 1);
    pool.freeLogin = true;
    // Fourth look, after three in the loop without success, hence the 4 looks in the log line. It
    // takes the login and connects in the same call.
    window->ConnectRetry.onRetryTimer();
    EXPECT_EQ(Connects(), connectsBefore + 1);
    EXPECT_FALSE(window->blnUserReleased);
    EXPECT_EQ(window->UserName, QStringLiteral("operator"));
    EXPECT_TRUE(MainLog().contains(QStringLiteral(
        "ConnectRetry(2-3-900) a DVR login is free again after 4 looks at the pool, connecting;")));
    Respond(kLoggedIn);
    EXPECT_TRUE(window->Connected);
    EXPECT_FALSE(window->ConnectRetry.pending());
  }
}

// The server object's first take came back without a login: the window waits with that answer, as a
// second take refused the same way would have had it wait, but takes nothing on the event loop; the
// retry after it takes afresh.
TEST_F(ConnectionRetryTest, AFirstTakeRefusedIsWaitedOnWithoutASecondTake) {
  const struct {
    const char* name;
    // Two cases share NoneFree. They differ in the look: where it names a holder the window goes
    // to standby, and where it is empty the pool has no login to offer.
    LoginPoolAnswer answer;
    LoginPoolLook look;
    bool standby;
    // A pointer, so that null can say that the host is told nothing, as in the standby case.
    const QString* hostMessage;  // told to the host, or none
  } cases[] = {
      {"held by a live host elsewhere",
       LoginPoolAnswer::NoneFree,
       {QStringLiteral("operator by hostb/1-3-9001"), false},
       true,
       nullptr},
      {"no login in the pool", LoginPoolAnswer::NoneFree, {}, false, &ConnectionRetry::kNoFreeLoginMessage},
      {"the pool cannot be read",
       LoginPoolAnswer::Failed,
       {},
       false,
       &ConnectionRetry::kLoginPoolFailedMessage},
      {"a password that cannot be used",
       LoginPoolAnswer::Unusable,
       {},
       false,
       &ConnectionRetry::kNoPasswordMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    window->blnUserReleased = true;
    // Has to come before Load, which then starts the wait from this answer instead of asking the
    // pool.
    window->ConnectRetry.TakeRefused(c.answer, c.look);
    window->Load();
    EXPECT_EQ(pool.takes, 0) << "the refused take is not taken again";
    EXPECT_EQ(Connects(), 0);
    EXPECT_TRUE(window->ConnectRetry.waitingForLogin());
    EXPECT_EQ(window->ConnectRetry.standby(), c.standby);
    EXPECT_EQ(HostMessages(), c.hostMessage ? QStringList{*c.hostMessage} : QStringList{});
    if (c.standby) {
      EXPECT_TRUE(
          MainLog().contains(QStringLiteral("ConnectRetry(2-3-900) standby: every DVR login of this DVR is "
                                            "held by operator by hostb/1-3-9001")));
    } else {
      ASSERT_EQ(window->ConnectRetry.interval(), ConnectionRetry::kLoginLookMs);
    }
    // The fixture's pool has a free login, so this look takes it and sends the first Connect.
    window->ConnectRetry.onRetryTimer();
    EXPECT_EQ(pool.takes, 1) << "the next look takes afresh";
    EXPECT_EQ(Connects(), 1);
  }
}

TEST_F(ConnectionRetryTest, AWindowThatIsNotInServerModeLeavesTheRetryToItsOperator) {
  window->blnVistrand = false;
  window->Load();
  // The same message twice gives two host events, since telling it once per outage belongs to the
  // retry, which is not at work here.
  for (int k = 0; k < 2; ++k) Respond(ConnectAnswer(QStringLiteral("UNABLE TO FIND SERVER")));
  EXPECT_FALSE(window->ConnectRetry.pending());
  EXPECT_EQ(HostMessages().size(), 2);
  EXPECT_FALSE(MainLog().contains(QStringLiteral("ConnectRetry(")));
}

TEST_F(ConnectionRetryTest, UnloadingTheWindowStopsTheRetry) {
  window->Load();
  Respond(ConnectAnswer(QStringLiteral("UNABLE TO FIND SERVER")));
  ASSERT_TRUE(window->ConnectRetry.pending());
  // Ends the retry before the window is unloaded. The timer call after Unload must then send
  // nothing, which leaves the one Connect of Load.
  window->DeviceFormClose();
  ASSERT_TRUE(window->Unload());
  EXPECT_FALSE(window->ConnectRetry.pending());
  window->ConnectRetry.onRetryTimer();
  EXPECT_EQ(Connects(), 1);
}

}  // namespace
}  // namespace vistrand
