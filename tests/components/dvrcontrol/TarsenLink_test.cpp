// The control against the simulated DVR over real TCP on 127.0.0.1.
#include <gtest/gtest.h>

#include <QImage>
#include <QTcpServer>

#include "DvrLinkFixture.h"
#include "foundation/Clock.h"

namespace vistrand::test {
namespace {

using TarsenLinkTest = DvrLinkFixture;

const QString kLoggedIn =
    QStringLiteral("<RESPONSE>CONNECT</RESPONSE><VS>DVR1</VS><MESSAGE>CONNECTED AND LOGGED IN</MESSAGE>");
const QString kServerClosed =
    QStringLiteral("<RESPONSE>CLOSE</RESPONSE><VS>DVR1</VS><MESSAGE>SERVER CLOSED</MESSAGE>");
const QString kClose = QStringLiteral("<REQUEST>Close</REQUEST><VS>DVR1</VS>");

QString ConnectAnswer(const QString& message) {
  return QStringLiteral("<RESPONSE>CONNECT</RESPONSE><VS>DVR1</VS><MESSAGE>") + message +
         QStringLiteral("</MESSAGE>");
}

// A port of 127.0.0.1 where nobody listens.
quint16 ClosedPort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  return server.serverPort();
}

TEST_F(TarsenLinkTest, ConnectOpensTheLinkAndTheDvrLogsIn) {
  EXPECT_EQ(connectControl(), kLoggedIn);
  EXPECT_TRUE(control->linkOpen());
  ASSERT_EQ(dvr->requests().size(), 1);
  EXPECT_TRUE(
      dvr->requests()[0].startsWith("<REQUEST>Connect</REQUEST><VS>DVR1</VS><VSTYPE>TX8100</VSTYPE>"));
  // A second Connect on the link is the DVR's to answer.
  control->Request(ConnectText(dvr->port()));
  EXPECT_EQ(nextResponse(), ConnectAnswer("ALREADY CONNECTED OR SERVER IS NOT CLOSED"));
  EXPECT_TRUE(control->linkOpen());
}

TEST_F(TarsenLinkTest, AFailedLogInIsTheDvrsAnswerAndCloseEndsTheLink) {
  EXPECT_EQ(connectControl(QStringLiteral("wrong")), ConnectAnswer("CONNECTED BUT LOG IN FAILED"));
  control->Request(kClose);
  EXPECT_EQ(nextResponse(), kServerClosed);
  EXPECT_FALSE(control->linkOpen());
  EXPECT_FALSE(control->restoringLink());
  settle();
  EXPECT_EQ(responses.size(), 2) << "a Close of ours raises nothing more";
}

TEST_F(TarsenLinkTest, LinkFailuresBecomeConnectAnswers) {
  const struct {
    const char* what;
    QString connect;
    QString message;
  } cases[] = {
      {"nobody listens", ConnectText(ClosedPort()), "UNABLE TO FIND SERVER"},
      {"no address", ConnectText(dvr->port(), "admin", "s3cret", "DVR1", ""), "UNABLE TO FIND SERVER"},
      {"a port that is no port", ConnectText(0).replace("<PORT>0</PORT>", "<PORT>x</PORT>"),
       "CONNECTION FAILED"},
      {"another logical name", ConnectText(dvr->port(), "admin", "s3cret", "DVR9"), "UNABLE TO FIND SERVER"},
  };
  for (const auto& c : cases) {
    control->Request(c.connect);
    const QString vs = c.connect.contains("DVR9") ? "DVR9" : "DVR1";
    EXPECT_EQ(nextResponse(),
              "<RESPONSE>CONNECT</RESPONSE><VS>" + vs + "</VS><MESSAGE>" + c.message + "</MESSAGE>")
        << c.what;
  }
}

TEST_F(TarsenLinkTest, ADvrThatDropsTheLinkDuringTheConnectGivesConnectionFailed) {
  dvr->faults().dropOnRequest = true;
  EXPECT_EQ(connectControl(), ConnectAnswer("CONNECTION FAILED"));
  EXPECT_FALSE(control->linkOpen());
  EXPECT_FALSE(control->restoringLink()) << "a link that never logged in is not restored";
}

TEST_F(TarsenLinkTest, ADvrThatNeverAnswersTheConnectIsNotResponding) {
  freezeMonotonicClock();
  dvr->faults().silent = true;
  control->Request(ConnectText(dvr->port()));
  ASSERT_TRUE(WaitUntil([&] { return dvr->requests().size() == 1; }));
  now += 4999;
  control->onResponseTimeout();
  settle();
  EXPECT_TRUE(responses.isEmpty()) << "not yet overdue";
  now += 1;
  control->onResponseTimeout();
  EXPECT_EQ(nextResponse(), ConnectAnswer("SERVER NOT RESPONDING"));
  EXPECT_FALSE(control->linkOpen());
  EXPECT_TRUE(mainLogLines().join(u'\n').contains("no answer from the DVR within 5000 ms"));
  EXPECT_FALSE(mainLogLines().join(u'\n').contains("s3cret"));
}

TEST_F(TarsenLinkTest, ACloseThatIsNotAnsweredEndsTheLinkAsServerClosed) {
  freezeMonotonicClock();
  ASSERT_EQ(connectControl(), kLoggedIn);
  dvr->faults().silent = true;
  control->Request(kClose);
  ASSERT_TRUE(WaitUntil([&] { return dvr->requests().size() == 2; }));
  now += control->responseTimeoutMs();
  control->onResponseTimeout();
  EXPECT_EQ(nextResponse(), kServerClosed);
  EXPECT_FALSE(control->linkOpen());
  EXPECT_FALSE(control->restoringLink());
  ASSERT_TRUE(WaitUntil([&] { return dvr->linkCount() == 0; }));
}

TEST_F(TarsenLinkTest, ALostLinkIsReportedThenRestoredWithBackoffAndTheConnectResent) {
  ASSERT_EQ(connectControl(), kLoggedIn);
  dvr->stopListening();  // the unit goes off
  EXPECT_EQ(nextResponse(), kServerClosed);
  EXPECT_TRUE(control->restoringLink());
  EXPECT_EQ(control->reconnectDelayMs(), 1000);

  // While the link is away requests get the answers of no link.
  control->Request("<REQUEST>TriggerStop</REQUEST><VS>DVR1</VS><CHANNEL>12</CHANNEL>");
  EXPECT_EQ(nextResponse(),
            "<RESPONSE>TRIGGERSTOP</RESPONSE><VS>DVR1</VS><MESSAGE>NO SERVER PROVIDED</MESSAGE>");

  for (const int expected : {2000, 4000, 8000, 16000, 32000, 60000, 60000}) {
    control->onReconnectTick();
    ASSERT_TRUE(WaitUntil([&] { return control->reconnectDelayMs() == expected && !control->linkOpen(); }))
        << expected;
    settle(5);
  }
  settle();
  EXPECT_EQ(responses.size(), taken) << "restore attempts raise no responses";

  ASSERT_TRUE(dvr->listen());  // the unit is back, on the same port
  control->onReconnectTick();
  EXPECT_EQ(nextResponse(), kLoggedIn) << "the resent Connect brings the window back the normal way";
  EXPECT_TRUE(control->linkOpen());
  EXPECT_FALSE(control->restoringLink());
  EXPECT_EQ(control->reconnectDelayMs(), 1000);
  EXPECT_EQ(dvr->requests().filter("<REQUEST>Connect</REQUEST>").size(), 2);
  const QString log = mainLogLines().join(u'\n');
  EXPECT_TRUE(log.contains("link to the DVR restored after 8 attempts")) << log.toStdString();
}

TEST_F(TarsenLinkTest, AClosingSequenceFinishesWhenTheLinkDropsUnderIt) {
  ASSERT_EQ(connectControl(), kLoggedIn);
  dvr->faults().silent = true;
  control->Request(
      "<REQUEST>EndLiveStream</REQUEST><VIEW>DVR1-VIEW-0</VIEW><VS>DVR1</VS><CHANNEL>4</CHANNEL>");
  ASSERT_TRUE(WaitUntil([&] { return dvr->requests().size() == 2; }));
  dvr->dropLinks();
  EXPECT_EQ(nextResponse(),
            "<RESPONSE>ENDLIVESTREAM</RESPONSE><VIEW>DVR1-VIEW-0</VIEW><VS>DVR1</VS><CHANNEL>4</CHANNEL>"
            "<MESSAGE>LIVE STREAM ENDED</MESSAGE>");
  EXPECT_EQ(nextResponse(), kServerClosed);
  control->Request(kClose);
  EXPECT_EQ(nextResponse(), kServerClosed);
  EXPECT_FALSE(control->restoringLink()) << "our Close ends the restore";
}

TEST_F(TarsenLinkTest, AStalledDvrIsTakenDownAndRestored) {
  freezeMonotonicClock();
  ASSERT_EQ(connectControl(), kLoggedIn);
  dvr->faults().silent = true;
  control->Request(
      "<REQUEST>TriggerStart</REQUEST><VS>DVR1</VS><CHANNEL>12</CHANNEL><FRAMERATE>30</FRAMERATE>");
  ASSERT_TRUE(WaitUntil([&] { return dvr->requests().size() == 2; }));
  now += 5000;
  control->onResponseTimeout();
  EXPECT_EQ(nextResponse(),
            "<RESPONSE>TRIGGERSTART</RESPONSE><VS>DVR1</VS><MESSAGE>NO SERVER PROVIDED</MESSAGE>");
  EXPECT_EQ(nextResponse(), kServerClosed);
  EXPECT_TRUE(control->restoringLink());
}

TEST_F(TarsenLinkTest, ALineBeyondTheCapClosesTheLinkWithALoggedError) {
  control->setMaximumLineBytes(1024);
  ASSERT_EQ(connectControl(), kLoggedIn);
  dvr->floodAll(4096);
  EXPECT_EQ(nextResponse(), kServerClosed);
  EXPECT_FALSE(control->linkOpen());
  EXPECT_TRUE(mainLogLines().join(u'\n').contains("a line from the DVR is longer than 1024 bytes"));
}

TEST_F(TarsenLinkTest, EventsAndKeepAlivesArePassedOn) {
  SetLocalClock([] { return QDateTime(QDate(2009, 12, 11), QTime(10, 20, 30)); });
  ASSERT_EQ(connectControl(), kLoggedIn);
  control->Request("<REQUEST>EventPolling</REQUEST><VS>DVR1</VS><COMMAND>Enable</COMMAND>");
  EXPECT_EQ(
      nextResponse(),
      "<RESPONSE>EVENTPOLLING</RESPONSE><VS>DVR1</VS><COMMAND>Enable</COMMAND><MESSAGE>SUCCEEDED</MESSAGE>");
  EXPECT_EQ(dvr->reportEvent("Alarm", 3, "Set"), 1);
  EXPECT_EQ(
      nextResponse(),
      "<EVENT>EventPolling</EVENT><VS>DVR1</VS><CHANNEL>3</CHANNEL><TYPE>Alarm</TYPE><STATUS>Set</STATUS>"
      "<TIMESTAMP>12/11/2009-10:20:30</TIMESTAMP>");
  dvr->sendKeepAlives();
  EXPECT_EQ(nextResponse(),
            "<RESPONSE>TimeStamp</RESPONSE><VS>DVR1</VS><TIMESTAMP>12/11/2009-10:20:30</TIMESTAMP>");
}

TEST_F(TarsenLinkTest, ViewsShowTheStreamsThatTheDvrConfirms) {
  ASSERT_EQ(connectControl(), kLoggedIn);
  const QString view = "<VIEW>DVR1-VIEW-0</VIEW>";
  const QString answer = "<RESPONSE>DELETEVIEW</RESPONSE>" + view;
  control->Request(
      "<REQUEST>CreateView</REQUEST>" + view +
      "<TOP>0</TOP><LEFT>0</LEFT><WIDTH>640</WIDTH><HEIGHT>480</HEIGHT><RESOLUTION>1CIF</RESOLUTION>");
  ASSERT_FALSE(nextResponse().isEmpty());
  control->Request("<REQUEST>BeginLiveStream</REQUEST>" + view + "<VS>DVR1</VS><CHANNEL>4</CHANNEL>");
  EXPECT_EQ(nextResponse(), "<RESPONSE>BEGINLIVESTREAM</RESPONSE>" + view +
                                "<VS>DVR1</VS><CHANNEL>4</CHANNEL><MESSAGE>LIVE STREAM STARTED</MESSAGE>");
  ASSERT_NE(control->view("DVR1-VIEW-0"), nullptr);
  EXPECT_TRUE(control->view("DVR1-VIEW-0")->live);
  EXPECT_EQ(control->view("DVR1-VIEW-0")->channel, 4);
  EXPECT_EQ(control->grab().toImage().pixelColor(300, 300), QColor(0, 70, 0)) << "a live view";

  control->Request("<REQUEST>DeleteView</REQUEST>" + view);
  EXPECT_EQ(nextResponse(), answer + "<MESSAGE>END LIVE STREAM BEFORE DELETING VIEW</MESSAGE>");
  control->Request("<REQUEST>EndLiveStream</REQUEST>" + view + "<VS>DVR1</VS><CHANNEL>4</CHANNEL>");
  ASSERT_TRUE(nextResponse().endsWith("<MESSAGE>LIVE STREAM ENDED</MESSAGE>"));
  EXPECT_FALSE(control->view("DVR1-VIEW-0")->live);
  control->Request("<REQUEST>DeleteView</REQUEST>" + view);
  EXPECT_EQ(nextResponse(), answer + "<MESSAGE>VIEWDELETED</MESSAGE>");
}

TEST_F(TarsenLinkTest, ARequestWithALineBreakNeverReachesTheDvr) {
  ASSERT_EQ(connectControl(), kLoggedIn);
  control->Request(
      "<REQUEST>TriggerStart</REQUEST><VS>DVR1</VS><CHANNEL>1\n<REQUEST>Close</REQUEST></CHANNEL>");
  settle();
  EXPECT_EQ(dvr->requests().size(), 1);
  EXPECT_EQ(responses.size(), 1);
  EXPECT_TRUE(control->linkOpen());
}

}  // namespace
}  // namespace vistrand::test
