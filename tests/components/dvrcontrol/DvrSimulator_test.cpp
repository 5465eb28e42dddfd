// The simulated DVR spoken to byte for byte, as a peer on 127.0.0.1 would.
#include "dvrsim/DvrSimulator.h"

#include <gtest/gtest.h>

#include <QTcpSocket>

#include "DvrLinkFixture.h"
#include "foundation/Clock.h"

namespace vistrand::test {
namespace {

// A plain client of the link: request lines out, answer lines in.
class LinkClient {
 public:
  // Returns at once; the connection is completed only while the event loop runs, as in
  // connected().
  explicit LinkClient(quint16 port) { socket_.connectToHost(QHostAddress::LocalHost, port); }
  bool connected() {
    return WaitUntil([&] { return socket_.state() == QAbstractSocket::ConnectedState; });
  }
  // Adds the line feed that ends a request. The bytes of sendBytes go out as they are, so that one
  // can leave a line unfinished.
  void send(const QString& text) { socket_.write(text.toUtf8() + '\n'); }
  void sendBytes(const QByteArray& bytes) { socket_.write(bytes); }
  // The next line, or empty when none came within the time.
  QString next(int milliseconds = 5000) {
    // The result of the wait is not needed, since canReadLine is asked again. A line that has only
    // partly arrived stays in the socket for a later call, and chopped(1) takes off the line feed.
    WaitUntil([&] { return socket_.canReadLine(); }, milliseconds);
    if (!socket_.canReadLine()) return {};
    return QString::fromUtf8(socket_.readLine()).chopped(1);
  }
  // Returns the first unread line, which is the answer only when no earlier line, such as an
  // event, is still waiting to be read.
  QString ask(const QString& text) {
    send(text);
    return next();
  }
  // Any unconnected socket counts, so a test that must tell an ended link from one never made
  // checks connected() first.
  bool closedByPeer() {
    return WaitUntil([&] { return socket_.state() == QAbstractSocket::UnconnectedState; });
  }

 private:
  QTcpSocket socket_;
};

// The PORT of 1 is not where the socket connects; the client uses the simulator's real port, and
// the login succeeds with this text all the same.
const QString kConnect = QStringLiteral(
    "<REQUEST>Connect</REQUEST><VS>DVR1</VS><VSTYPE>TX8100</VSTYPE><ADDRESS>127.0.0.1</ADDRESS><PORT>1</PORT>"
    "<USERID>admin</USERID><PASSWORD>s3cret</PASSWORD>");
const QString kLoggedIn =
    QStringLiteral("<RESPONSE>CONNECT</RESPONSE><VS>DVR1</VS><MESSAGE>CONNECTED AND LOGGED IN</MESSAGE>");
const QString kEnablePolling =
    QStringLiteral("<REQUEST>EventPolling</REQUEST><VS>DVR1</VS><COMMAND>Enable</COMMAND>");

class DvrSimulatorTest : public DvrLinkFixture {
 protected:
  // A client of the simulator that has logged in.
  std::unique_ptr<LinkClient> loggedInClient() {
    auto client = std::make_unique<LinkClient>(dvr->port());
    EXPECT_TRUE(client->connected());
    EXPECT_EQ(client->ask(kConnect), kLoggedIn);
    return client;
  }
};

// The cases run in order over one link that is already logged in, so the order matters: the first
// Connect is a repeated one, and Close has to be last because it ends the link. Several values sit
// just past a limit, such as channel 17, channel 0 and frame rate 31, where 30 is accepted. A text
// without a request name is still answered, with an empty RESPONSE.
TEST_F(DvrSimulatorTest, AnswersEveryRequestOfTheVocabulary) {
  auto client = loggedInClient();
  const QString v = "<VIEW>DVR1-VIEW-0</VIEW><VS>DVR1</VS>";
  const struct {
    QString request;
    QString answer;
  } cases[] = {
      {kConnect,
       "<RESPONSE>CONNECT</RESPONSE><VS>DVR1</VS><MESSAGE>ALREADY CONNECTED OR SERVER IS NOT "
       "CLOSED</MESSAGE>"},
      {"<REQUEST>BeginLiveStream</REQUEST>" + v + "<CHANNEL>4</CHANNEL>",
       "<RESPONSE>BEGINLIVESTREAM</RESPONSE>" + v +
           "<CHANNEL>4</CHANNEL><MESSAGE>LIVE STREAM STARTED</MESSAGE>"},
      {"<REQUEST>BeginLiveStream</REQUEST>" + v + "<CHANNEL>17</CHANNEL>",
       "<RESPONSE>BEGINLIVESTREAM</RESPONSE>" + v +
           "<CHANNEL>17</CHANNEL><MESSAGE>CAMERA RETURNED ERROR</MESSAGE>"},
      {"<REQUEST>EndLiveStream</REQUEST>" + v + "<CHANNEL>4</CHANNEL>",
       "<RESPONSE>ENDLIVESTREAM</RESPONSE>" + v + "<CHANNEL>4</CHANNEL><MESSAGE>LIVE STREAM ENDED</MESSAGE>"},
      {"<REQUEST>TriggerStart</REQUEST><VS>DVR1</VS><CHANNEL>12</CHANNEL><FRAMERATE>30</FRAMERATE>",
       "<RESPONSE>TRIGGERSTART</RESPONSE><VS>DVR1</VS><CHANNEL>12</CHANNEL><FRAMERATE>30</FRAMERATE>"
       "<MESSAGE>SUCCEEDED</MESSAGE>"},
      {"<REQUEST>TriggerStart</REQUEST><VS>DVR1</VS><CHANNEL>12</CHANNEL><FRAMERATE>31</FRAMERATE>",
       "<RESPONSE>TRIGGERSTART</RESPONSE><VS>DVR1</VS><CHANNEL>12</CHANNEL><FRAMERATE>31</FRAMERATE>"
       "<MESSAGE>REQUESTD FRAMERATE EXCEEDS MAXIMUM ALLOWED</MESSAGE>"},
      {"<REQUEST>TriggerStart</REQUEST><VS>DVR1</VS><CHANNEL>0</CHANNEL><FRAMERATE>30</FRAMERATE>",
       "<RESPONSE>TRIGGERSTART</RESPONSE><VS>DVR1</VS><CHANNEL>0</CHANNEL><FRAMERATE>30</FRAMERATE>"
       "<MESSAGE>FAILED</MESSAGE>"},
      {"<REQUEST>TriggerStop</REQUEST><VS>DVR1</VS><CHANNEL>12</CHANNEL>",
       "<RESPONSE>TRIGGERSTOP</RESPONSE><VS>DVR1</VS><MESSAGE>SUCCEEDED</MESSAGE>"},
      {"<REQUEST>EventPolling</REQUEST><VS>DVR1</VS><COMMAND>Sometimes</COMMAND>",
       "<RESPONSE>EVENTPOLLING</RESPONSE><VS>DVR1</VS><COMMAND>Sometimes</COMMAND><MESSAGE>FAILED</MESSAGE>"},
      {"<REQUEST>SearchTerminate</REQUEST><VS>DVR1</VS><VIEW>DVR1-VIEW-16</VIEW><CHANNEL>1</CHANNEL>",
       "<RESPONSE>SEARCHTERMINATE</RESPONSE><VS>DVR1</VS><VIEW>DVR1-VIEW-16</VIEW><CHANNEL>1</CHANNEL>"
       "<MESSAGE>VIEW DOES NOT EXIST</MESSAGE>"},
      {"<REQUEST>CreateView</REQUEST><VIEW>DVR1-VIEW-0</VIEW>",
       "<RESPONSE>CREATEVIEW</RESPONSE><VIEW>DVR1-VIEW-0</VIEW><MESSAGE>FAILED</MESSAGE>"},
      {"<REQUEST>Reboot</REQUEST><VS>DVR1</VS>",
       "<RESPONSE>REBOOT</RESPONSE><VS>DVR1</VS><MESSAGE>FAILED</MESSAGE>"},
      {"not a request", "<RESPONSE></RESPONSE><MESSAGE>FAILED</MESSAGE>"},
      {"<REQUEST>Close</REQUEST><VS>DVR1</VS>",
       "<RESPONSE>CLOSE</RESPONSE><VS>DVR1</VS><MESSAGE>SERVER CLOSED</MESSAGE>"},
  };
  for (const auto& c : cases) EXPECT_EQ(client->ask(c.request), c.answer) << c.request.toStdString();
  EXPECT_TRUE(client->closedByPeer()) << "the unit ends the link after SERVER CLOSED";
  // Two Connect requests carried this password, yet the simulator's record of requests must not
  // show it.
  EXPECT_FALSE(dvr->requests().join(u'\n').contains("s3cret"));
}

// All four requests use one link, so this also shows that a failed login leaves the link open for
// another try. A wrong password and an unknown user get the same answer.
TEST_F(DvrSimulatorTest, WantsALogInBeforeAnythingElse) {
  LinkClient client(dvr->port());
  ASSERT_TRUE(client.connected());
  EXPECT_EQ(client.ask(kEnablePolling),
            "<RESPONSE>EVENTPOLLING</RESPONSE><VS>DVR1</VS><MESSAGE>NO SERVER PROVIDED</MESSAGE>");
  // The text is copied first because replace changes the string it is called on, and kConnect is
  // constant.
  EXPECT_EQ(client.ask(QString(kConnect).replace("s3cret", "guess")),
            "<RESPONSE>CONNECT</RESPONSE><VS>DVR1</VS><MESSAGE>CONNECTED BUT LOG IN FAILED</MESSAGE>");
  EXPECT_EQ(client.ask(QString(kConnect).replace("<USERID>admin", "<USERID>nobody")),
            "<RESPONSE>CONNECT</RESPONSE><VS>DVR1</VS><MESSAGE>CONNECTED BUT LOG IN FAILED</MESSAGE>");
  EXPECT_EQ(client.ask(kConnect), kLoggedIn);
}

TEST_F(DvrSimulatorTest, ReportsEventsTimeStampedOnlyWhilePollingIsEnabled) {
  // A fixed local time makes the stamp predictable: 11 December 2009 is written month first, as
  // 12/11/2009.
  SetLocalClock([] { return QDateTime(QDate(2009, 12, 11), QTime(22, 5, 9)); });
  auto client = loggedInClient();
  // Logged in but not polling, so the event reaches 0 links. It is not kept for later either, or
  // the next line read would be this event and not the polling answer.
  EXPECT_EQ(dvr->reportEvent("Alarm", 3, "Set"), 0);
  ASSERT_TRUE(client->ask(kEnablePolling).endsWith("<MESSAGE>SUCCEEDED</MESSAGE>"));
  const QString head = "<EVENT>EventPolling</EVENT><VS>DVR1</VS>";
  const QString stamp = "<TIMESTAMP>12/11/2009-22:05:09</TIMESTAMP>";
  // The first entry names std::tuple so that the element type of the list can be deduced; the
  // others convert to it.
  for (const auto& [type, channel, status] : {std::tuple{"Alarm", 3, "Set"},
                                              {"Alarm", 3, "Reset"},
                                              {"VideoLoss", 5, "Detected"},
                                              {"VideoLoss", 5, "Restored"},
                                              {"Motion", 16, "Detected"}}) {
    // Each event is read before the next is reported, which ties every line to its own entry in
    // the list.
    EXPECT_EQ(dvr->reportEvent(type, channel, status), 1);
    EXPECT_EQ(client->next(), head + "<CHANNEL>" + QString::number(channel) + "</CHANNEL><TYPE>" + type +
                                  "</TYPE><STATUS>" + status + "</STATUS>" + stamp);
  }
  ASSERT_TRUE(
      client->ask(QString(kEnablePolling).replace("Enable", "Disable")).endsWith("SUCCEEDED</MESSAGE>"));
  EXPECT_EQ(dvr->reportEvent("Alarm", 3, "Set"), 0);
}

// Each block assigns a complete new set of faults, so fields it does not name return to their
// defaults and the previous block's fault ends. Each also opens its own client, which closes at
// the end of the block, so no link carries state into the next one.
TEST_F(DvrSimulatorTest, FaultModes) {
  const QString trigger =
      "<REQUEST>TriggerStart</REQUEST><VS>DVR1</VS><CHANNEL>2</CHANNEL><FRAMERATE>30</FRAMERATE>";
  {
    dvr->faults() = {.refuseLogin = true};
    LinkClient client(dvr->port());
    ASSERT_TRUE(client.connected());
    EXPECT_EQ(client.ask(kConnect),
              "<RESPONSE>CONNECT</RESPONSE><VS>DVR1</VS><MESSAGE>CONNECTED BUT LOG IN FAILED</MESSAGE>");
  }
  {
    dvr->faults() = {.triggerFails = true};
    // The login goes through as usual, since this fault affects only the trigger answers.
    auto client = loggedInClient();
    EXPECT_TRUE(client->ask(trigger).endsWith("<MESSAGE>FAILED</MESSAGE>"));
  }
  {
    dvr->faults() = {.malformed = true};
    LinkClient client(dvr->port());
    ASSERT_TRUE(client.connected());
    // The line feed still arrives, otherwise next() would find no full line; only the last
    // character of the text is cut off.
    EXPECT_EQ(client.ask(kConnect), kLoggedIn.chopped(1)) << "the final > is missing";
  }
  {
    dvr->faults() = {.slowMs = 150};
    LinkClient client(dvr->port());
    ASSERT_TRUE(client.connected());
    client.send(kConnect);
    // Waiting 50 ms is shorter than the 150 ms delay, so nothing is there yet. The second wait
    // picks up the same answer, as no new request was sent.
    EXPECT_EQ(client.next(50), "") << "not yet";
    EXPECT_EQ(client.next(), kLoggedIn);
  }
  {
    dvr->faults() = {.silent = true};
    LinkClient client(dvr->port());
    ASSERT_TRUE(client.connected());
    client.send(kConnect);
    EXPECT_EQ(client.next(200), "");
    // Silence alone could also mean that the request never arrived; the record of requests shows
    // that it did.
    EXPECT_TRUE(dvr->requests().last().startsWith("<REQUEST>Connect</REQUEST>")) << "read, not answered";
  }
  {
    dvr->faults() = {.dropOnRequest = true};
    LinkClient client(dvr->port());
    ASSERT_TRUE(client.connected());
    client.send(kConnect);
    EXPECT_TRUE(client.closedByPeer());
  }
}

// The limit is changed while the simulator is already listening and applies to the next link. The
// second client is turned away by having its link closed, and the count stays at 1.
TEST_F(DvrSimulatorTest, DropsLinksOnCommandAndRefusesLinksBeyondItsLimit) {
  dvr->settings().maximumLinks = 1;
  auto first = loggedInClient();
  LinkClient second(dvr->port());
  EXPECT_TRUE(second.closedByPeer());
  EXPECT_EQ(dvr->linkCount(), 1);
  dvr->dropLinks();
  EXPECT_TRUE(first->closedByPeer());
  // The count is waited for, so the test does not depend on which side notices the end first.
  EXPECT_TRUE(WaitUntil([&] { return dvr->linkCount() == 0; }));
}

// The login line is 154 bytes with its line feed and fits within 300. The 400 bytes hold no line
// feed, so the cap has to act on an unfinished line rather than wait for its end.
TEST_F(DvrSimulatorTest, ARequestLineBeyondTheCapDropsTheLink) {
  dvr->settings().maximumLineBytes = 300;
  auto client = loggedInClient();
  client->sendBytes(QByteArray(400, 'x'));
  EXPECT_TRUE(client->closedByPeer());
}

// The port is noted before the stop, and listen without an argument must come back to it, so that
// a client can find the DVR again at the same place.
TEST_F(DvrSimulatorTest, StopsAndStartsAgainOnTheSamePort) {
  const quint16 port = dvr->port();
  auto client = loggedInClient();
  dvr->stopListening();
  EXPECT_TRUE(client->closedByPeer());
  ASSERT_TRUE(dvr->listen());
  EXPECT_EQ(dvr->port(), port);
  // The returned client is dropped at once; the checks that matter are the connection and login
  // expectations inside the helper.
  loggedInClient();
}

}  // namespace
}  // namespace vistrand::test
