// The control against the simulated DVR over real TCP on 127.0.0.1.
#include "components/dvrcontrol/TarsenLink.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>

#include "DvrLinkFixture.h"
#include "foundation/Clock.h"
#include "foundation/LimitedLog.h"

namespace vistrand::test {
namespace {

using TarsenLinkTest = DvrLinkFixture;

// The answer to a Connect that logged in. The same text serves as unasked input further down,
// where it must be ignored because no Connect is waiting for it.
const QString kLoggedIn =
    QStringLiteral("<RESPONSE>CONNECT</RESPONSE><VS>DVR1</VS><MESSAGE>CONNECTED AND LOGGED IN</MESSAGE>");
// The window gets this text in two situations: as the answer to its own Close, and as the report
// that a logged-in link was lost. Only what went before tells the two apart.
const QString kServerClosed =
    QStringLiteral("<RESPONSE>CLOSE</RESPONSE><VS>DVR1</VS><MESSAGE>SERVER CLOSED</MESSAGE>");
const QString kClose = QStringLiteral("<REQUEST>Close</REQUEST><VS>DVR1</VS>");

// Builds the answer for DVR1 alone. A Connect to another logical name is answered under that name,
// so such a case has to spell out its own text.
QString ConnectAnswer(const QString& message) {
  return QStringLiteral("<RESPONSE>CONNECT</RESPONSE><VS>DVR1</VS><MESSAGE>") + message +
         QStringLiteral("</MESSAGE>");
}

// A port of 127.0.0.1 where nobody listens.
quint16 ClosedPort() {
  // Port 0 lets the system pick a free port. The server goes out of scope on return and stops
  // listening, so a connection to the returned number finds nobody.
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  return server.serverPort();
}

TEST_F(TarsenLinkTest, ConnectOpensTheLinkAndTheDvrLogsIn) {
  EXPECT_EQ(connectControl(), kLoggedIn);
  EXPECT_TRUE(control->linkOpen());
  ASSERT_EQ(dvr->requests().size(), 1);
  // Only the head of the request is compared. What follows the type depends on the port and the
  // log-in data of the run.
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
  // Two answers are expected in all, one for the Connect and one for the Close. Settling first
  // gives a surplus SERVER CLOSED from the ending TCP connection time to show up before the count.
  settle();
  EXPECT_EQ(responses.size(), 2) << "a Close of ours raises nothing more";
}

TEST_F(TarsenLinkTest, LinkFailuresBecomeConnectAnswers) {
  // Each row fails for one reason. The DVR does listen on the port used in the rows without an
  // address and with the name DVR9, so those fail through the address or the name and not for want
  // of a listener. Only the port that is not a number gives CONNECTION FAILED.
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
    // The answer repeats the logical name that was asked for, even if no DVR goes by it.
    const QString vs = c.connect.contains("DVR9") ? "DVR9" : "DVR1";
    EXPECT_EQ(nextResponse(),
              "<RESPONSE>CONNECT</RESPONSE><VS>" + vs + "</VS><MESSAGE>" + c.message + "</MESSAGE>")
        << c.what;
  }
}

TEST_F(TarsenLinkTest, ADvrThatDropsTheLinkDuringTheConnectGivesConnectionFailed) {
  // The fault is set before the Connect, so the link drops after TCP is up but before any log-in
  // answer. That is why the message is CONNECTION FAILED and not UNABLE TO FIND SERVER.
  dvr->faults().dropOnRequest = true;
  EXPECT_EQ(connectControl(), ConnectAnswer("CONNECTION FAILED"));
  EXPECT_FALSE(control->linkOpen());
  settle();
  EXPECT_EQ(responses.size(), 1) << "a link that never logged in raises no SERVER CLOSED";
}

TEST_F(TarsenLinkTest, ADvrThatNeverAnswersTheConnectIsNotResponding) {
  // With the clock frozen, time passes only where the test adds to now. The limit can then be
  // checked to the millisecond: at 4999 ms the request still waits, at 5000 ms it is overdue.
  freezeMonotonicClock();
  dvr->faults().silent = true;
  control->Request(ConnectText(dvr->port()));
  // The Connect must have reached the DVR first, or the test would time a connection still being
  // set up instead of a DVR that does not answer.
  ASSERT_TRUE(WaitUntil([&] { return dvr->requests().size() == 1; }));
  now += 4999;
  control->onResponseTimeout();
  settle();
  EXPECT_TRUE(responses.isEmpty()) << "not yet overdue";
  now += 1;
  control->onResponseTimeout();
  EXPECT_EQ(nextResponse(), ConnectAnswer("SERVER NOT RESPONDING"));
  EXPECT_FALSE(control->linkOpen());
  // The time-out has to be in the log, but the password of the Connect must not get there with it.
  EXPECT_TRUE(mainLogLines().join(u'\n').contains("no answer from the DVR within 5000 ms"));
  EXPECT_FALSE(mainLogLines().join(u'\n').contains("s3cret"));
}

// A loop busy elsewhere (thousands of DVRs starting) comes to the time-out
// before the answer the kernel already holds: the answer is taken, not a
// SERVER NOT RESPONDING made up. A DVR that only chatters is still not
// responding one time-out later.
TEST_F(TarsenLinkTest, AnAnswerTheKernelHoldsIsTakenBeforeTheTimeOutIsSaid) {
  freezeMonotonicClock();
  // A bare server stands in for the simulated DVR, because the test itself has to choose the
  // moment at which the answer is written.
  QTcpServer late;
  ASSERT_TRUE(late.listen(QHostAddress::LocalHost, 0));
  control->Request(ConnectText(late.serverPort()));
  QTcpSocket* peer = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    // The connection is accepted once and kept. A full line at the peer means the whole Connect
    // has arrived and the control is now waiting for its answer.
    if (!peer && late.hasPendingConnections()) peer = late.nextPendingConnection();
    return peer && peer->canReadLine();
  }));
  peer->write((ConnectAnswer("CONNECTED AND LOGGED IN") + u'\n').toUtf8());
  // This pushes the bytes into the kernel by working on the peer's socket alone. The event loop
  // does not run, so the control has not yet been told that there is something to read.
  ASSERT_TRUE(peer->waitForBytesWritten(1000));
  now += control->responseTimeoutMs();
  control->onResponseTimeout();  // before the loop has read the answer
  EXPECT_EQ(nextResponse(), ConnectAnswer("CONNECTED AND LOGGED IN"));
  EXPECT_TRUE(control->linkOpen());

  control->Request(QStringLiteral("<REQUEST>EventPolling</REQUEST><VS>DVR1</VS><COMMAND>Enable</COMMAND>"));
  ASSERT_TRUE(WaitUntil([&] { return peer->canReadLine(); }));
  peer->write("<EVENT>TimeStamp</EVENT>\n");
  ASSERT_TRUE(peer->waitForBytesWritten(1000));
  // Two time-outs pass in one step: the request's own and the one more that unread bytes can gain.
  // The TimeStamp is read but answers no EventPolling, so the link ends inside this call.
  now += 2 * control->responseTimeoutMs();
  control->onResponseTimeout();
  EXPECT_FALSE(control->linkOpen()) << "at most one more time-out for news that answers nothing";
}

// Requests go to the kernel at once while it takes them; a DVR that stops
// reading makes the rest wait in the socket. Either way each request reaches
// the DVR whole, once and in order.
TEST_F(TarsenLinkTest, RequestsADvrIsSlowToReadReachItWholeAndInOrder) {
  QTcpServer slow;
  ASSERT_TRUE(slow.listen(QHostAddress::LocalHost, 0));
  const int smallWindow = 4096;  // the accepted link's receive buffer, so that the kernel soon holds no more
  // The size is set on the listening socket before the control connects, because an accepted
  // connection takes its receive buffer from the listener.
  ASSERT_EQ(::setsockopt(static_cast<int>(slow.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &smallWindow,
                         sizeof smallWindow),
            0);
  control->Request(ConnectText(slow.serverPort()));
  QTcpSocket* peer = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    if (!peer && slow.hasPendingConnections()) peer = slow.nextPendingConnection();
    return peer && peer->canReadLine();
  }));
  // The Connect line is taken out here, so that what is collected later holds nothing but the
  // numbered requests.
  peer->readLine();
  peer->write((ConnectAnswer("CONNECTED AND LOGGED IN") + u'\n').toUtf8());
  ASSERT_EQ(nextResponse(), ConnectAnswer("CONNECTED AND LOGGED IN"));

  // With a read buffer of one byte the socket stops emptying the kernel. Its small receive buffer
  // fills, then the sender's buffer, and the remaining requests have to wait in the control's
  // socket.
  peer->setReadBufferSize(1);  // the DVR all but stops reading
  // A thousand requests of a little over 20000 bytes make about 20 MB, far beyond the buffers on
  // the way, so both the direct path and the waiting path are used.
  const QString padding(20000, u'p');
  QByteArray expected;
  for (int n = 0; n < 1000; ++n) {
    const QString request =
        QStringLiteral("<REQUEST>GetCurrentStatus</REQUEST><VS>DVR1</VS><SEQ>%1</SEQ><PAD>%2</PAD>")
            .arg(n)
            .arg(padding);
    control->Request(request);
    // The control ends a request with a line feed, so the expected stream has one after each. The
    // SEQ number makes a lost, doubled or swapped request show up as a difference.
    expected += request.toUtf8() + '\n';
  }
  settle();
  // Zero lifts the limit, and the peer starts to drain what has piled up.
  peer->setReadBufferSize(0);
  QByteArray received;
  ASSERT_TRUE(WaitUntil(
      [&] {
        received += peer->readAll();
        return received.size() >= expected.size();
      },
      10000));
  EXPECT_EQ(received.size(), expected.size());
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both 20 MB texts. The size check
  // above already tells whether bytes are missing or surplus.
  EXPECT_TRUE(received == expected) << "the requests arrive whole, once and in order";
}

TEST_F(TarsenLinkTest, ACloseThatIsNotAnsweredEndsTheLinkAsServerClosed) {
  freezeMonotonicClock();
  ASSERT_EQ(connectControl(), kLoggedIn);
  dvr->faults().silent = true;
  control->Request(kClose);
  // The DVR has now recorded the Connect and the Close. It has the Close in hand and stays silent,
  // so only the time-out can finish it.
  ASSERT_TRUE(WaitUntil([&] { return dvr->requests().size() == 2; }));
  now += control->responseTimeoutMs();
  control->onResponseTimeout();
  // The control makes up this answer itself, so a window that waits for SERVER CLOSED gets it even
  // from a hung DVR.
  EXPECT_EQ(nextResponse(), kServerClosed);
  EXPECT_FALSE(control->linkOpen());
  // The DVR's side has to see the end too: the link is really taken down and not just marked as
  // closed.
  ASSERT_TRUE(WaitUntil([&] { return dvr->linkCount() == 0; }));
}

TEST_F(TarsenLinkTest, ALostLinkIsReportedOnceAndLeftToTheWindow) {
  ASSERT_EQ(connectControl(), kLoggedIn);
  dvr->stopListening();  // the unit goes off
  EXPECT_EQ(nextResponse(), kServerClosed);
  EXPECT_FALSE(control->linkOpen());

  // While the link is away requests get the answers of no link.
  control->Request("<REQUEST>TriggerStop</REQUEST><VS>DVR1</VS><CHANNEL>12</CHANNEL>");
  EXPECT_EQ(nextResponse(),
            "<RESPONSE>TRIGGERSTOP</RESPONSE><VS>DVR1</VS><MESSAGE>NO SERVER PROVIDED</MESSAGE>");
  ASSERT_TRUE(dvr->listen());
  // The DVR can be reached again. The wait gives a reconnect the chance to happen, so that its
  // absence means something.
  settle(200);
  EXPECT_EQ(responses.size(), taken) << "the control reconnects only when the window sends a Connect";
  EXPECT_EQ(dvr->linkCount(), 0);

  control->Request(ConnectText(dvr->port()));
  EXPECT_EQ(nextResponse(), kLoggedIn);
  // One Connect came before the loss and one after it, both sent by the window. A third would be a
  // reconnect by the control.
  EXPECT_EQ(dvr->requests().filter("<REQUEST>Connect</REQUEST>").size(), 2);
  EXPECT_TRUE(mainLogLines().join(u'\n').contains(
      "TarsenAPI, Link(127.0.0.1:" + QString::number(dvr->port()) + ") ??? ERROR, link ended: "));
}

TEST_F(TarsenLinkTest, AClosingSequenceFinishesWhenTheLinkDropsUnderIt) {
  ASSERT_EQ(connectControl(), kLoggedIn);
  // The DVR stays silent so that EndLiveStream is still waiting when the link drops.
  dvr->faults().silent = true;
  control->Request(
      "<REQUEST>EndLiveStream</REQUEST><VIEW>DVR1-VIEW-0</VIEW><VS>DVR1</VS><CHANNEL>4</CHANNEL>");
  ASSERT_TRUE(WaitUntil([&] { return dvr->requests().size() == 2; }));
  dvr->dropLinks();
  // The stream is over once the link is gone, so the waiting request is answered with success. It
  // comes before SERVER CLOSED, which lets the window finish its closing steps in their usual
  // order.
  EXPECT_EQ(nextResponse(),
            "<RESPONSE>ENDLIVESTREAM</RESPONSE><VIEW>DVR1-VIEW-0</VIEW><VS>DVR1</VS><CHANNEL>4</CHANNEL>"
            "<MESSAGE>LIVE STREAM ENDED</MESSAGE>");
  EXPECT_EQ(nextResponse(), kServerClosed);
  // A Close without a link still gets its answer, otherwise a window that closes after a loss
  // would wait for good.
  control->Request(kClose);
  EXPECT_EQ(nextResponse(), kServerClosed);
}

TEST_F(TarsenLinkTest, AStalledDvrIsTakenDown) {
  freezeMonotonicClock();
  ASSERT_EQ(connectControl(), kLoggedIn);
  dvr->faults().silent = true;
  control->Request(
      "<REQUEST>TriggerStart</REQUEST><VS>DVR1</VS><CHANNEL>12</CHANNEL><FRAMERATE>30</FRAMERATE>");
  ASSERT_TRUE(WaitUntil([&] { return dvr->requests().size() == 2; }));
  // Exactly the response time-out, which is enough to count as overdue.
  now += 5000;
  control->onResponseTimeout();
  // The waiting request is settled first, with the same text as a request made without a link, and
  // the loss is reported after it. Unlike an EndLiveStream, a TriggerStart cannot count as done
  // when the link goes.
  EXPECT_EQ(nextResponse(),
            "<RESPONSE>TRIGGERSTART</RESPONSE><VS>DVR1</VS><MESSAGE>NO SERVER PROVIDED</MESSAGE>");
  EXPECT_EQ(nextResponse(), kServerClosed);
  EXPECT_FALSE(control->linkOpen());
}

// The probe a silent link gets: EventPolling repeating what the window last asked.
struct ProbeCase {
  const char* what;
  const char* pollingRequest;  // sent by the window after the log-in, or nothing
  // The whole line the DVR must receive. If polling was not asked for, the probe says Disable, so
  // probing does not switch on events that the window did not want.
  const char* probe;
};

TEST_F(TarsenLinkTest, ASilentLinkIsProbedAfterThreeKeepAlivePeriodsAndLostWithoutAnAnswer) {
  const ProbeCase cases[] = {
      {"polling never asked", nullptr,
       "<REQUEST>EventPolling</REQUEST><VS>DVR1</VS><COMMAND>Disable</COMMAND>"},
      {"polling enabled", "<REQUEST>EventPolling</REQUEST><VS>DVR1</VS><COMMAND>Enable</COMMAND>",
       "<REQUEST>EventPolling</REQUEST><VS>DVR1</VS><COMMAND>Enable</COMMAND>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case ends with a lost link, so the next one needs a fresh control and DVR. The
    // framework's own SetUp ran before the loop and its TearDown follows after it, so the calls
    // stay paired. The clock has to be frozen again after every SetUp.
    TearDown();
    SetUp();
    freezeMonotonicClock();
    ASSERT_EQ(connectControl(), kLoggedIn);
    if (c.pollingRequest) {
      control->Request(c.pollingRequest);
      // The answer is taken before the DVR goes silent. A polling request still waiting would run
      // into the response time-out and the probe would not be what is tested.
      ASSERT_TRUE(nextResponse().endsWith("<MESSAGE>SUCCEEDED</MESSAGE>"));
    }
    const int requestsBefore = static_cast<int>(dvr->requests().size());
    dvr->faults().silent = true;  // a hung unit: the TCP connection stands, nothing comes
    // The limit is three periods, 30000 ms in the log text below. At 29999 ms nothing is sent, one
    // millisecond later the probe goes out.
    now += 3 * TarsenApi::kDefaultKeepAlivePeriodMs - 1;
    control->onSilenceCheck();
    settle();
    EXPECT_EQ(dvr->requests().size(), requestsBefore) << "not silent for long enough";
    now += 1;
    control->onSilenceCheck();
    ASSERT_TRUE(WaitUntil([&] { return dvr->requests().size() == requestsBefore + 1; }));
    EXPECT_EQ(dvr->requests().last(), QString::fromLatin1(c.probe));
    EXPECT_TRUE(control->linkProbing());
    control->onSilenceCheck();  // a second look while the probe waits sends no second probe
    settle();
    EXPECT_EQ(dvr->requests().size(), requestsBefore + 1);

    // The probe is timed like any request. With the 30000 ms of silence before it, this makes the
    // 35000 ms in the second log line.
    now += control->responseTimeoutMs();
    control->onResponseTimeout();
    EXPECT_EQ(nextResponse(), kServerClosed) << "the lost-link path, as for a dropped link";
    EXPECT_FALSE(control->linkOpen());
    settle();
    // A size equal to taken means that no response is left which the test has not fetched. The
    // probe was not the window's request, so its failure shows only as SERVER CLOSED.
    EXPECT_EQ(responses.size(), taken) << "the probe itself is answered to nobody";
    const QString log = mainLogLines().join(u'\n');
    EXPECT_TRUE(log.contains(
        ") nothing from the DVR for 30000 ms, probing the link, sData=" + QString(c.probe) + ";"))
        << log.toStdString();
    EXPECT_TRUE(
        log.contains(") ??? ERROR, the link is silent: nothing from the DVR for 35000 ms and no answer "
                     "to the probe within 5000 ms;"))
        << log.toStdString();
  }
}

TEST_F(TarsenLinkTest, AnAnsweredProbeKeepsTheLinkAndTrafficPutsTheProbeOff) {
  freezeMonotonicClock();
  control->setKeepAlivePeriodMs(2000);  // a DVR set to a keep-alive every 2 s: probed after 6 s
  ASSERT_EQ(connectControl(), kLoggedIn);
  now += 5000;
  dvr->sendKeepAlives();
  // The keep-alive must have been read before the clock moves on, since its arrival restarts the
  // count of silence.
  ASSERT_TRUE(nextResponse().startsWith("<RESPONSE>TimeStamp</RESPONSE>"));
  now += 5000;  // 10 s after the log-in, 5 s after the keep-alive
  control->onSilenceCheck();
  settle();
  EXPECT_EQ(dvr->requests().size(), 1) << "the keep-alive put the probe off";
  // Now 6000 ms have passed since the keep-alive, three periods of 2000 ms. Counted from the
  // log-in, the check before this one would already have found 10000 ms and sent the probe.
  now += 1000;
  control->onSilenceCheck();
  ASSERT_TRUE(WaitUntil([&] { return dvr->requests().size() == 2; }));
  ASSERT_TRUE(WaitUntil([&] { return !control->linkProbing(); })) << "the DVR answers the probe";
  // This is well past the response time-out. The link stays because the answered probe no longer
  // waits for anything.
  now += 10000;
  control->onResponseTimeout();
  settle();
  EXPECT_TRUE(control->linkOpen());
  EXPECT_EQ(responses.size(), taken) << "the probe's answer stays inside the control";
}

TEST_F(TarsenLinkTest, ALinkNotLoggedInIsNeverProbed) {
  freezeMonotonicClock();
  EXPECT_EQ(connectControl(QStringLiteral("wrong")), ConnectAnswer("CONNECTED BUT LOG IN FAILED"));
  // Ten periods are far more than the three that bring a probe on a logged-in link, so only the
  // missing log-in can hold it back. The one request at the DVR is the Connect.
  now += 10 * TarsenApi::kDefaultKeepAlivePeriodMs;
  control->onSilenceCheck();
  settle();
  EXPECT_EQ(dvr->requests().size(), 1);
  EXPECT_FALSE(control->linkProbing());
}

TEST_F(TarsenLinkTest, ALineBeyondTheCapClosesTheLinkWithALoggedError) {
  control->setMaximumLineBytes(1024);
  ASSERT_EQ(connectControl(), kLoggedIn);
  // The flood is four times the cap. The link has to end while the line is still growing, since
  // waiting for its end would let it fill memory.
  dvr->floodAll(4096);
  EXPECT_EQ(nextResponse(), kServerClosed);
  EXPECT_FALSE(control->linkOpen());
  EXPECT_TRUE(mainLogLines().join(u'\n').contains("a line from the DVR is longer than 1024 bytes"));
}

// A DVR that sends a line that never ends after every log-in: each time the link
// holds no more than the cap and ends cleanly, and the log has a few lines a minute.
TEST_F(TarsenLinkTest, ALineBeyondTheCapAgainAndAgainIsSaidAFewTimesAMinute) {
  freezeMonotonicClock();
  control->setMaximumLineBytes(1024);
  // Three more than the log writes out in full, so that exactly three are held back and the
  // summary has a number to show.
  constexpr int kTimes = LimitedLog::kFirstLines + 3;
  for (int k = 0; k < kTimes; ++k) {
    // The same control connects again after every loss. The cap was set once and holds for each of
    // these links.
    ASSERT_EQ(connectControl(), kLoggedIn);
    dvr->floodAll(4096);
    ASSERT_EQ(nextResponse(), kServerClosed);
    EXPECT_FALSE(control->linkOpen());
  }
  // The frozen clock keeps all rounds within one minute, so only the first few are written as they
  // happen.
  EXPECT_EQ(mainLogLines().filter("a line from the DVR is longer than 1024 bytes").size(),
            LimitedLog::kFirstLines);
  // When the minute is over, the lines held back are written as one line with their count, here 3.
  now += 60000;
  control->WriteHeldBackLines();
  EXPECT_TRUE(
      MainLogHas(QStringLiteral("??? ERROR, %1 more in the last minute: lines longer than 1024 bytes;")
                     .arg(kTimes - LimitedLog::kFirstLines)));
  // The link still works: a DVR that behaves again is heard.
  ASSERT_EQ(connectControl(), kLoggedIn);
  EXPECT_TRUE(control->linkOpen());
}

TEST_F(TarsenLinkTest, EventsAndKeepAlivesArePassedOn) {
  // A fixed local time makes the time stamps below predictable. They put the month first: 11
  // December 2009 becomes 12/11/2009.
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
  // A keep-alive reaches the window as a RESPONSE named TimeStamp, whereas the alarm above came as
  // an EVENT.
  dvr->sendKeepAlives();
  EXPECT_EQ(nextResponse(),
            "<RESPONSE>TimeStamp</RESPONSE><VS>DVR1</VS><TIMESTAMP>12/11/2009-10:20:30</TIMESTAMP>");
}

TEST_F(TarsenLinkTest, ViewsShowTheStreamsThatTheDvrConfirms) {
  ASSERT_EQ(connectControl(), kLoggedIn);
  const QString view = "<VIEW>DVR1-VIEW-0</VIEW>";
  // The refused and the successful DeleteView share this beginning and differ only in the message.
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
  // The view covers 640 by 480 from the top left corner, so the point 300,300 lies inside it and
  // shows the colour of a live view.
  EXPECT_EQ(control->grab().toImage().pixelColor(300, 300), QColor(0, 70, 0)) << "a live view";

  control->Request("<REQUEST>DeleteView</REQUEST>" + view);
  EXPECT_EQ(nextResponse(), answer + "<MESSAGE>END LIVE STREAM BEFORE DELETING VIEW</MESSAGE>");
  control->Request("<REQUEST>EndLiveStream</REQUEST>" + view + "<VS>DVR1</VS><CHANNEL>4</CHANNEL>");
  ASSERT_TRUE(nextResponse().endsWith("<MESSAGE>LIVE STREAM ENDED</MESSAGE>"));
  // Ending the stream leaves the view in place and only clears its live mark. From here on it may
  // be deleted.
  EXPECT_FALSE(control->view("DVR1-VIEW-0")->live);
  control->Request("<REQUEST>DeleteView</REQUEST>" + view);
  EXPECT_EQ(nextResponse(), answer + "<MESSAGE>VIEWDELETED</MESSAGE>");
}

TEST_F(TarsenLinkTest, ARequestWithALineBreakNeverReachesTheDvr) {
  ASSERT_EQ(connectControl(), kLoggedIn);
  // Requests are separated by line feeds, so this text would arrive as two lines, the second with
  // a Close in it. The control drops the whole request and gives no answer: both counts below stay
  // at the one Connect.
  control->Request(
      "<REQUEST>TriggerStart</REQUEST><VS>DVR1</VS><CHANNEL>1\n<REQUEST>Close</REQUEST></CHANNEL>");
  settle();
  EXPECT_EQ(dvr->requests().size(), 1);
  EXPECT_EQ(responses.size(), 1);
  EXPECT_TRUE(control->linkOpen());
}

TEST_F(TarsenLinkTest, AnswersToNoRequestOfOursAreIgnoredWithAFewLinesAMinute) {
  freezeMonotonicClock();
  ASSERT_EQ(connectControl(), kLoggedIn);
  const QString trigger =
      "<REQUEST>TriggerStart</REQUEST><VS>DVR1</VS><CHANNEL>2</CHANNEL><FRAMERATE>5</FRAMERATE>";
  // These texts are sent while no request waits. Even the DVR's SERVER CLOSED must change nothing,
  // because here only the end of the TCP connection ends the link.
  const struct {
    const char* what;
    QString text;
  } cases[] = {
      {"a refused log-in", ConnectAnswer("CONNECTED BUT LOG IN FAILED")},
      {"a second log-in", kLoggedIn},
      {"a connection failure", ConnectAnswer("CONNECTION FAILED")},
      {"the DVR's own close", kServerClosed},
      {"an answer of another kind than the one waiting",
       "<RESPONSE>TRIGGERSTOP</RESPONSE><VS>DVR1</VS><MESSAGE>SUCCEEDED</MESSAGE>"},
      {"an answer without a name", "<RESPONSE></RESPONSE><MESSAGE>FAILED</MESSAGE>"},
      {"an event polling answer", "<RESPONSE>EVENTPOLLING</RESPONSE><VS>DVR1</VS><MESSAGE>FAILED</MESSAGE>"},
      {"a huge answer", "<RESPONSE>CONNECT</RESPONSE><MESSAGE>" + QString(800, u'x') + "</MESSAGE>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dvr->sendToAll(c.text);
    settle();
    EXPECT_EQ(responses.size(), taken) << "nothing reaches the window";
    EXPECT_TRUE(control->linkOpen());
  }
  // A request that waits still gets its own answer.
  control->Request(trigger);
  // The ignored answers must not have been stored and matched to this later request.
  EXPECT_TRUE(nextResponse().startsWith("<RESPONSE>TRIGGERSTART</RESPONSE>"));
  // The link is still logged in: a second Connect is the DVR's to answer.
  control->Request(ConnectText(dvr->port()));
  EXPECT_EQ(nextResponse(), ConnectAnswer("ALREADY CONNECTED OR SERVER IS NOT CLOSED"));
  const QStringList lines = mainLogLines().filter("an answer to no request of ours, ignored");
  // All eight cases are of this kind, but only the first few are written out. The rest are counted
  // and come as one summary line after the minute.
  ASSERT_EQ(lines.size(), LimitedLog::kFirstLines) << lines.join(u'\n').toStdString();
  EXPECT_TRUE(lines[0].contains("CONNECTED BUT LOG IN FAILED"));
  now += 60000;
  control->WriteHeldBackLines();
  EXPECT_TRUE(MainLogHas(QStringLiteral("??? ERROR, ") +
                         QString::number(std::size(cases) - LimitedLog::kFirstLines) +
                         QStringLiteral(" more in the last minute: unasked answers")));
}

TEST_F(TarsenLinkTest, APausedIntakeLeavesTheDvrsTextsWaitingInOrderUntilItResumes) {
  ASSERT_EQ(connectControl(), kLoggedIn);
  control->Request("<REQUEST>EventPolling</REQUEST><VS>DVR1</VS><COMMAND>Enable</COMMAND>");
  ASSERT_FALSE(nextResponse().isEmpty());
  control->SetIntakePaused(true);
  for (int channel = 1; channel <= 3; ++channel) EXPECT_EQ(dvr->reportEvent("Alarm", channel, "Set"), 1);
  // The events are on their way while intake is paused. The wait gives them time to arrive, so the
  // unchanged count shows that they are held back.
  settle(200);
  EXPECT_EQ(responses.size(), taken) << "nothing is taken while paused";
  // A paused link is not a silent one.
  control->onSilenceCheck();
  EXPECT_FALSE(control->linkProbing());
  control->SetIntakePaused(false);
  // After resuming, the events come out in the order they were sent, channels 1, 2 and 3.
  for (int channel = 1; channel <= 3; ++channel)
    EXPECT_TRUE(nextResponse().contains(QStringLiteral("<CHANNEL>%1</CHANNEL>").arg(channel)));
  EXPECT_TRUE(control->linkOpen());
}

// Paused, the link still owes the window what the DVR sent: an answer behind the
// waiting texts is no stall, and texts read before a hang-up are not lost with it.
TEST_F(TarsenLinkTest, APausedIntakeNeitherStallsARequestNorLosesTextsAtAHangUp) {
  freezeMonotonicClock();
  ASSERT_EQ(connectControl(), kLoggedIn);
  control->Request("<REQUEST>EventPolling</REQUEST><VS>DVR1</VS><COMMAND>Enable</COMMAND>");
  ASSERT_FALSE(nextResponse().isEmpty());
  control->SetIntakePaused(true);
  for (int channel = 1; channel <= 3; ++channel) EXPECT_EQ(dvr->reportEvent("Alarm", channel, "Set"), 1);
  control->Request(
      "<REQUEST>TriggerStart</REQUEST><VS>DVR1</VS><CHANNEL>12</CHANNEL><FRAMERATE>30</FRAMERATE>");
  ASSERT_TRUE(WaitUntil([&] { return dvr->requests().filter("TriggerStart").size() == 1; }));
  settle(200);
  // Three response time-outs pass. Without the pause the TriggerStart would be overdue and the
  // link taken down.
  now += 3 * 5000;
  control->onResponseTimeout();
  EXPECT_TRUE(control->linkOpen()) << "the answer may wait behind the texts not taken yet";
  EXPECT_EQ(responses.size(), taken);
  // Intake is still paused here. The hang-up itself makes the control hand on what it has read:
  // the three events, then the answer to the TriggerStart, and SERVER CLOSED last.
  dvr->dropLinks();
  for (int channel = 1; channel <= 3; ++channel)
    EXPECT_TRUE(nextResponse().contains(QStringLiteral("<CHANNEL>%1</CHANNEL>").arg(channel)));
  EXPECT_TRUE(nextResponse().startsWith("<RESPONSE>TRIGGERSTART</RESPONSE>"));
  EXPECT_EQ(nextResponse(), kServerClosed);
  EXPECT_FALSE(control->linkOpen());
}

// A lost lease drops the link at once; the reports it had read by then are the
// DVR's word all the same and reach the window first, each whole and in order.
// What the kernel still held is said, never handed on as half a text.
TEST_F(TarsenLinkTest, ADroppedLinkHandsOnTheReportsItHadReadAndSaysWhatItDidNotRead) {
  ASSERT_EQ(connectControl(), kLoggedIn);
  control->Request("<REQUEST>EventPolling</REQUEST><VS>DVR1</VS><COMMAND>Enable</COMMAND>");
  ASSERT_FALSE(nextResponse().isEmpty());
  control->SetIntakePaused(true);
  struct Case {
    const char* name;
    int reports;
    // Decides which outcome is expected: everything handed on, or a first part handed on and the
    // rest logged as discarded.
    bool beyondTheReadBuffer;
  };
  for (const Case& c :
       {Case{"a few reports", 3, false}, Case{"more than the link reads ahead", 6000, true}}) {
    SCOPED_TRACE(c.name);
    // The first case leaves the link dropped, so the second has to log in again. Intake is resumed
    // for that, because a paused link would not take the log-in answer.
    if (!control->linkOpen()) {
      control->SetIntakePaused(false);
      ASSERT_EQ(connectControl(), kLoggedIn);
      control->Request("<REQUEST>EventPolling</REQUEST><VS>DVR1</VS><COMMAND>Enable</COMMAND>");
      ASSERT_FALSE(nextResponse().isEmpty());
      control->SetIntakePaused(true);
    }
    // Channels run from 1 to 16 and start over, so report 15 has channel 16 and report 16 has
    // channel 1. The check at the end uses this to find gaps and swaps.
    for (int k = 0; k < c.reports; ++k) ASSERT_EQ(dvr->reportEvent("Alarm", k % 16 + 1, "Set"), 1);
    settle(300);
    ASSERT_EQ(responses.size(), taken) << "nothing is taken while paused";
    control->DropLink(QStringLiteral("the login is ours no longer"));
    EXPECT_FALSE(control->linkOpen());
    // Reports are collected until SERVER CLOSED or until nothing more comes. The check on last
    // tells the two apart, as a missing SERVER CLOSED leaves it empty.
    QStringList reports;
    QString last;
    while (!(last = nextResponse(1000)).isEmpty() && last != kServerClosed) reports.append(last);
    EXPECT_EQ(last, kServerClosed);
    if (c.beyondTheReadBuffer) {
      // A report has about 140 characters as the window gets it, so dividing by 160 asks for
      // somewhat fewer than a full read buffer holds. Fewer than 6000 must come, since the rest
      // was still in the kernel.
      EXPECT_GE(reports.size(), TarsenLink::kReadBufferBytes / 160);
      EXPECT_LT(reports.size(), c.reports);
      EXPECT_TRUE(MainLogHas("the login is ours no longer, ")) << mainLogLines().join(u'\n').toStdString();
      EXPECT_TRUE(MainLogHas(" bytes from the DVR not read yet are discarded;"));
    } else {
      EXPECT_EQ(reports.size(), c.reports);
      // Nothing was left unread, so the log line ends right after the reason and has no count of
      // discarded bytes.
      EXPECT_TRUE(MainLogHasLineEndingWith("??? ERROR, the login is ours no longer;"));
    }
    for (int k = 0; k < reports.size(); ++k) {
      EXPECT_TRUE(reports[k].startsWith("<EVENT>EventPolling</EVENT>")) << reports[k].toStdString();
      EXPECT_TRUE(reports[k].contains(QStringLiteral("<CHANNEL>%1</CHANNEL>").arg(k % 16 + 1)));
      // The closing tag shows that the text is whole. It matters most for the last report, where
      // the read buffer may have ended in the middle of a line.
      EXPECT_TRUE(reports[k].endsWith("</TIMESTAMP>")) << reports[k].toStdString();
    }
  }
}

}  // namespace
}  // namespace vistrand::test
