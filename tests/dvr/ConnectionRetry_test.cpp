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
  void SetUp() override {
    DisplayWindowFixture::SetUp();
    FillWindow(QStringLiteral("127.0.0.1"), QStringLiteral("9"));
    DetachControl();
  }
  int Connects() const {
    int n = 0;
    for (const QString& text : parent->Requests())
      n += text.startsWith(QStringLiteral("<REQUEST>Connect")) ? 1 : 0;
    return n;
  }
  QStringList HostMessages() const {
    QStringList messages;
    for (const auto& event : parent->hostEvents) {
      EXPECT_EQ(event.eventId, 10316);
      messages << event.message;
    }
    return messages;
  }
};

TEST_F(ConnectionRetryTest, RetriesBackOffToFiveMinutesAndTheHostHearsOnlyOfNewFailures) {
  const QString down = QStringLiteral("UNABLE TO FIND SERVER");
  const QString refused = QStringLiteral("CONNECTED BUT LOG IN FAILED");
  window->Load();
  Respond(ConnectAnswer(down));
  const int expected[] = {5000, 10000, 20000, 40000, 80000, 160000, 300000, 300000};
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
    EXPECT_EQ(pool.takes, k + 1);
    if (k < 7) Respond(ConnectAnswer(down));
  }
  EXPECT_EQ(HostMessages(), QStringList{down});
  Respond(ConnectAnswer(refused));  // the DVR is back but refuses: a new failure
  EXPECT_EQ(HostMessages(), (QStringList{down, refused}));
  window->ConnectRetry.onRetryTimer();
  Respond(kLoggedIn);
  EXPECT_TRUE(window->Connected);
  EXPECT_FALSE(window->ConnectRetry.pending());
  EXPECT_EQ(window->ConnectRetry.retries(), 0);
  EXPECT_TRUE(MainLog().contains(QStringLiteral(
      "Tarsen, frmDisplayTemplate, ConnectRetry(2-3-900) connected to the DVR again after 9 retries, "
      "DVRIP=127.0.0.1;")));
  // After a connection the next failure is told again and the backoff starts afresh.
  Respond(ConnectAnswer(down));
  EXPECT_EQ(HostMessages(), (QStringList{down, refused, down}));
  EXPECT_EQ(window->ConnectRetry.interval(), 5000);
}

TEST_F(ConnectionRetryTest, ARetryWithoutAFreeLoginSendsNothingAndTriesAgainLater) {
  window->Load();
  Respond(ConnectAnswer(QStringLiteral("CONNECTION FAILED")));
  ASSERT_TRUE(window->blnUserReleased);
  pool.freeLogin = false;
  window->ConnectRetry.onRetryTimer();
  EXPECT_EQ(Connects(), 1);
  EXPECT_TRUE(window->ConnectRetry.pending());
  EXPECT_TRUE(MainLog().contains(
      QStringLiteral("Tarsen, frmDisplayTemplate, ConnectRetry(2-3-900) ??? ERROR, no free DVR login for "
                     "retry 1, DVR_ID_DVR_Config=12, retry 2 in 10000 ms;")));
  pool.freeLogin = true;
  window->ConnectRetry.onRetryTimer();
  EXPECT_EQ(Connects(), 2);
  EXPECT_FALSE(window->blnUserReleased);
  EXPECT_EQ(window->UserName, QStringLiteral("operator"));
}

TEST_F(ConnectionRetryTest, AWindowThatIsNotInServerModeLeavesTheRetryToItsOperator) {
  window->blnVistrand = false;
  window->Load();
  for (int k = 0; k < 2; ++k) Respond(ConnectAnswer(QStringLiteral("UNABLE TO FIND SERVER")));
  EXPECT_FALSE(window->ConnectRetry.pending());
  EXPECT_EQ(HostMessages().size(), 2);
  EXPECT_FALSE(MainLog().contains(QStringLiteral("ConnectRetry(")));
}

TEST_F(ConnectionRetryTest, UnloadingTheWindowStopsTheRetry) {
  window->Load();
  Respond(ConnectAnswer(QStringLiteral("UNABLE TO FIND SERVER")));
  ASSERT_TRUE(window->ConnectRetry.pending());
  window->DeviceFormClose();
  ASSERT_TRUE(window->Unload());
  EXPECT_FALSE(window->ConnectRetry.pending());
  window->ConnectRetry.onRetryTimer();
  EXPECT_EQ(Connects(), 1);
}

}  // namespace
}  // namespace vistrand
