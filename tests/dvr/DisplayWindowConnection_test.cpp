/*
 * Checks how a connection attempt starts and how each kind of answer ends it. Load sends one
 * Connect request; the MESSAGE in the answer then decides whether the window counts as connected,
 * resets itself, closes the session or stays as it was. The effects are read from the window's
 * flags, the recording parent, the login pool and the main log, where the password must not
 * appear. SetUp fills the window but leaves Load to each test, so that a test can change a value
 * first.
 */
#include <gtest/gtest.h>

#include "dvr/DisplayWindowFixture.h"
#include "foundation/Clock.h"

namespace vistrand {
namespace {

// This is the request as the parent and the log see it, with the password masked; the window keeps
// the real one in sRequestData. Address and port come from the FillWindow call in SetUp, so the
// two must change together.
const QString kConnect = QStringLiteral(
    "<REQUEST>Connect</REQUEST><VS>Vistrand-3</VS><VSTYPE>TX8100</VSTYPE><ADDRESS>127.0.0.1</ADDRESS>"
    "<PORT>9</PORT><USERID>operator</USERID><PASSWORD>********</PASSWORD>");
const QString kLoggedIn = QStringLiteral(
    "<RESPONSE>Connect</RESPONSE><VS>Vistrand-3</VS><MESSAGE>CONNECTED AND LOGGED IN</MESSAGE>");

class DisplayWindowConnectionTest : public test::DisplayWindowFixture {
 protected:
  void SetUp() override {
    DisplayWindowFixture::SetUp();
    // A fixed clock lets the time in the host event be compared as exact text.
    SetLocalClock([] { return QDateTime(QDate(2009, 12, 11), QTime(10, 20, 30)); });
    FillWindow(QStringLiteral("127.0.0.1"), QStringLiteral("9"));
    DetachControl();
  }
};

TEST_F(DisplayWindowConnectionTest, LoadingSendsTheConnectRequestOnceAndTellsTheParent) {
  window->Load();
  // A second Load must do nothing: the lists below are compared whole, so a repeated request or
  // notice would fail them.
  window->Load();
  EXPECT_EQ(parent->Requests(), QStringList(kConnect));
  EXPECT_EQ(parent->Notices(), QStringList(QStringLiteral("Form Opened|")));
  EXPECT_TRUE(window->sRequestData.contains(QStringLiteral("<PASSWORD>s3cret!</PASSWORD>")));
  EXPECT_TRUE(window->TimerParseXml.isActive());
  EXPECT_EQ(window->TimerParseXml.interval(), 100);
  EXPECT_FALSE(MainLog().contains(QStringLiteral("s3cret!")));
  EXPECT_TRUE(MainLog().contains(QStringLiteral(
      "Tarsen, frmDisplayTemplate, frmDisplayTemplate, MakeConnection(2-3-900) BEGIN, DVRIP=127.0.0.1, "
      "sLogicalName=Vistrand-3, DVRPortLive=9, UserName=operator, Password=********, TotalPanes=1;")));
}

TEST_F(DisplayWindowConnectionTest, MakeConnectionToTheAddressAlreadyConnectedSendsNothing) {
  // When the last connected address equals the wanted one, MakeConnection takes the window as
  // connected already and skips the request.
  window->DvrIpLast = window->DVRIP;
  window->Load();
  EXPECT_TRUE(parent->Requests().isEmpty());
  // The pane still gets its address, so only the sending is skipped, not the whole of the setup.
  EXPECT_EQ(window->TarsenViewPaneCurrent[0].IP, QStringLiteral("127.0.0.1"));
}

TEST_F(DisplayWindowConnectionTest, AcceptedConnectionEnablesEventPollingAndSendsHostEvent10322) {
  window->Load();
  Respond(kLoggedIn);
  EXPECT_TRUE(parent->connected);
  EXPECT_TRUE(window->Connected);
  EXPECT_TRUE(window->blnVistrandConnected);
  EXPECT_EQ(window->sConnectedVS, QStringLiteral("Vistrand-3"));
  EXPECT_EQ(window->DvrIpLast, QStringLiteral("127.0.0.1"));
  // Being last shows the order: polling is enabled only after the login has been accepted.
  EXPECT_EQ(parent->Requests().last(),
            QStringLiteral("<REQUEST>EventPolling</REQUEST><VS>Vistrand-3</VS><COMMAND>Enable</COMMAND>"));
  // ASSERT rather than EXPECT, as the next line indexes the list and must not run on an empty one.
  ASSERT_EQ(parent->sentEvents.size(), 1u);
  const DvrEventRecord& event = parent->sentEvents[0];
  EXPECT_EQ(event.EventID, 10322);
  EXPECT_EQ(event.DataTime, QStringLiteral("2009/12/11 10:20:30"));
  EXPECT_EQ(event.Address, QStringLiteral("$0001000200030"));
  EXPECT_EQ(event.DVRName, QStringLiteral("Lobby DVR"));
  EXPECT_EQ(event.DVRIP, QStringLiteral("127.0.0.1"));
  EXPECT_TRUE(event.Text.isEmpty());
  EXPECT_TRUE(event.UserName.isEmpty());
  // The response itself was relayed to the parent as it came.
  EXPECT_TRUE(parent->Relayed().contains(kLoggedIn));
}

TEST_F(DisplayWindowConnectionTest, MessagesCompareInAnyCaseAndElementsBeforeTheMessageAreChecked) {
  window->Load();
  // FOO is unknown, so it is logged, yet the walk goes on to the message and the window connects.
  // The lower-case vs is recognised, so it must leave no such line.
  Respond(QStringLiteral(
      "<RESPONSE>connect</RESPONSE><FOO>1</FOO><vs>x</vs><Message>Connected and Logged In</Message>"));
  EXPECT_TRUE(window->Connected);
  EXPECT_TRUE(MainLog().contains(
      QStringLiteral("-P20^M^J??? ERROR In Case Else TagConnect, TAG-sResult=FOO, VALUE-sResult=1")));
  EXPECT_FALSE(MainLog().contains(QStringLiteral("TAG-sResult=vs")));
}

TEST_F(DisplayWindowConnectionTest, AConnectAnswerWithoutMessageChangesNothing) {
  window->Load();
  // Without a MESSAGE the answer counts neither as success nor as failure: the one request is
  // still the Connect, and the login is not given back.
  Respond(QStringLiteral("<RESPONSE>Connect</RESPONSE><VS>Vistrand-3</VS>"));
  EXPECT_FALSE(window->Connected);
  EXPECT_EQ(parent->Requests().size(), 1);
  EXPECT_TRUE(pool.attempts.empty());
}

TEST_F(DisplayWindowConnectionTest, EachFailedAttemptResetsTheConnectionAndSendsHostEvent10316) {
  const struct {
    const char* message;
    const char* tag;
    // True where the DVR has opened a session in spite of the failure, so that a Close has to
    // follow.
    bool closes;
  } cases[] = {
      {"UNABLE TO FIND SERVER", "TagUnableToFindServer", false},
      {"CONNECTION FAILED", "TagConnectionFailed", false},
      {"SERVER NOT RESPONDING", "TagServerNotResponding", false},
      {"CONNECTED BUT LOG IN FAILED, PROCEED UNSECURE", "TagConnectedButLogInFailedProceedUnsecure", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // The test framework runs SetUp and TearDown once around the whole test. Doing it by hand
    // gives each case a new window and empty lists, and leaves one SetUp open for the framework's
    // own TearDown.
    TearDown();
    SetUp();
    window->Load();
    const QString message = QString::fromLatin1(c.message);
    Respond(QStringLiteral("<RESPONSE>Connect</RESPONSE><MESSAGE>") + message + QStringLiteral("</MESSAGE>"));
    ASSERT_EQ(parent->hostEvents.size(), 1u);
    EXPECT_EQ(parent->hostEvents[0].eventId, 10316);
    EXPECT_EQ(parent->hostEvents[0].message, message);
    EXPECT_EQ(parent->hostEvents[0].parentId, QStringLiteral("77"));
    EXPECT_FALSE(window->Connected);
    EXPECT_TRUE(window->blnConnectionFailed);
    // The reset empties the logical name, so the Close has to take the name from before it; the
    // check on the last request shows that it does.
    EXPECT_TRUE(window->sLogicalName.isEmpty());
    EXPECT_TRUE(window->sConnectedVS.isEmpty());
    EXPECT_TRUE(window->blnUserReleased);
    // Site 4 is the reset after a failed attempt; a refused login is given back at site 2 instead.
    EXPECT_EQ(pool.attempts, std::vector<std::int16_t>{4});
    const QStringList requests = parent->Requests();
    // A Close goes out only for the unsecure log-in, under the name that was tried.
    EXPECT_EQ(requests.size(), c.closes ? 2 : 1);
    if (c.closes) {
      EXPECT_EQ(requests.last(), QStringLiteral("<REQUEST>Close</REQUEST><VS>Vistrand-3</VS>"));
    }
    const QString log = MainLog();
    // The log repeats the request that failed, and it has to be the masked form, which is why
    // kConnect can be used here.
    EXPECT_TRUE(log.contains(
        QStringLiteral("Tarsen, frmDisplayTemplate, ConnectionFailedReset(2-3-900) ^M^J??? Error ###, "
                       "Case TagConnect, ") +
        QString::fromLatin1(c.tag) + QStringLiteral("^M^JsRequestData=") + kConnect +
        QStringLiteral("^M^JsResponseData=<RESPONSE>Connect</RESPONSE><MESSAGE>") + message));
    EXPECT_FALSE(log.contains(QStringLiteral("s3cret!")));
  }
}

TEST_F(DisplayWindowConnectionTest, ARefusedLogInIsClosedAndReachesTheHostAndTheMainLog) {
  // The second text is one the window does not know. It gets the same treatment as a plain
  // refusal, so an unexpected message can't leave a session open.
  const char* messages[] = {"CONNECTED BUT LOG IN FAILED", "SOMETHING ELSE"};
  for (const char* text : messages) {
    SCOPED_TRACE(text);
    TearDown();
    SetUp();
    window->Load();
    const QString message = QString::fromLatin1(text);
    Respond(QStringLiteral("<RESPONSE>Connect</RESPONSE><MESSAGE>") + message + QStringLiteral("</MESSAGE>"));
    EXPECT_EQ(parent->Requests().last(), QStringLiteral("<REQUEST>Close</REQUEST><VS>Vistrand-3</VS>"));
    EXPECT_EQ(pool.attempts, std::vector<std::int16_t>{2});
    EXPECT_TRUE(window->sLogicalName.isEmpty());
    EXPECT_TRUE(window->blnConnectionFailed);
    ASSERT_EQ(parent->hostEvents.size(), 1u);
    EXPECT_EQ(parent->hostEvents[0].eventId, 10316);
    EXPECT_EQ(parent->hostEvents[0].message, message);
    EXPECT_EQ(parent->hostEvents[0].parentId, QStringLiteral("77"));
    const QString log = MainLog();
    EXPECT_TRUE(log.contains(
        QStringLiteral("Tarsen, frmDisplayTemplate, ProcessResponse(2-3-900) ??? Error ###, Case TagConnect, "
                       "the DVR refused the connection, sMessage=") +
        message +
        QStringLiteral(", DVRIP=127.0.0.1, DVRName=Lobby DVR, UserName=operator, Password=********;")));
    EXPECT_FALSE(log.contains(QStringLiteral("s3cret!")));
  }
  // The loop tears down at the start of a case, so the log of the last one, with the unknown
  // message, is still there to read.
  EXPECT_TRUE(MainLog().contains(
      QStringLiteral("-P12^M^J??? ERROR In Case Else TagConnect, TagMessage, TAG-sResult=MESSAGE, "
                     "VALUE-sResult=SOMETHING ELSE")));
}

TEST_F(DisplayWindowConnectionTest, AlreadyConnectedIsLoggedAndChangesNothing) {
  window->Load();
  Respond(QStringLiteral(
      "<RESPONSE>Connect</RESPONSE><MESSAGE>ALREADY CONNECTED OR SERVER IS NOT CLOSED</MESSAGE>"));
  EXPECT_FALSE(window->Connected);
  // The failure cases empty this name; here it stays, since the answer does not end the attempt.
  EXPECT_EQ(window->sLogicalName, QStringLiteral("Vistrand-3"));
  EXPECT_TRUE(MainLog().contains(
      QStringLiteral("Tarsen, frmDisplayTemplate, ProcessResponse(2-3-900) ??? Error ###, Case TagConnect, "
                     "TagAlreadyConnectedOrServerIsNotClosed;")));
}

TEST_F(DisplayWindowConnectionTest, ALinkEndedByTheDvrIsReportedToTheHost) {
  window->Load();
  Respond(kLoggedIn);
  // The same text also answers our own Close. No Close was sent here, so it means that the DVR
  // ended the link, and the host is told.
  Respond(QStringLiteral("<RESPONSE>Close</RESPONSE><MESSAGE>SERVER CLOSED</MESSAGE>"));
  EXPECT_FALSE(window->blnVistrandConnected);
  EXPECT_TRUE(window->Connected);  // the window's own flag stays until a later attempt fails
  EXPECT_TRUE(parent->connected);  // in server mode only the window's server flag drops
  ASSERT_EQ(parent->hostEvents.size(), 1u);
  EXPECT_EQ(parent->hostEvents[0].eventId, 10316);
  EXPECT_EQ(parent->hostEvents[0].message, QStringLiteral("SERVER CLOSED"));
  EXPECT_TRUE(MainLog().contains(QStringLiteral("Case TagServerClosed, the DVR ended the connection")));
  // The restored link brings the DVR's CONNECT answer: connected the normal way again.
  Respond(kLoggedIn);
  EXPECT_TRUE(window->blnVistrandConnected);
  // One event for each accepted login: the first connection and the restored one.
  EXPECT_EQ(parent->sentEvents.size(), 2u);
}

TEST_F(DisplayWindowConnectionTest, ABlankAnswerMarksTheServerConnectionDown) {
  window->Load();
  Respond(kLoggedIn);
  // An empty RESPONSE names no kind of answer, so the message beside it is not looked at and the
  // server flag simply drops.
  Respond(QStringLiteral("<RESPONSE></RESPONSE><MESSAGE>x</MESSAGE>"));
  EXPECT_FALSE(window->blnVistrandConnected);
  EXPECT_TRUE(MainLog().contains(
      QStringLiteral("ProcessResponse(2-3-900) ^M^J??? ERROR ###, TagBlank^M^JsRequestData=")));
}

TEST_F(DisplayWindowConnectionTest, ARequestValueThatWouldBreakTheRunIsRefusedAndNothingIsSent) {
  // The first value would end the ADDRESS element early and add one of its own, the second holds a
  // line break, and the third shows that a lone angle bracket is enough for a refusal.
  const char* addresses[] = {"10.0.0.1</ADDRESS><EVIL>1", "10.0.0.1\r\n", "a>b"};
  for (const char* address : addresses) {
    SCOPED_TRACE(address);
    TearDown();
    SetUp();
    // Set after SetUp has filled the window and before Load, which builds the request from it.
    window->DVRIP = QString::fromLatin1(address);
    window->Load();
    EXPECT_TRUE(parent->Requests().isEmpty());
    // The refused request is not even kept, so a later log line can't show a half-built text.
    EXPECT_TRUE(window->sRequestData.isEmpty());
    EXPECT_TRUE(
        MainLog().contains(QStringLiteral("Tarsen, frmDisplayTemplate, DataStream(2-3-900) ??? ERROR, "
                                          "request refused, the value of ADDRESS holds")));
    EXPECT_FALSE(MainLog().contains(QStringLiteral("s3cret!")));
  }
}

TEST_F(DisplayWindowConnectionTest, AFailingParentCallEndsTheDispatchInItsFailurePath) {
  window->Load();
  auto mute = std::make_shared<DisplayWindowParent>();  // offers nothing
  // The window does not own its parent, so the local pointer must live until ProcessResponse has
  // returned.
  window->oParent = mute;
  ResponseElements sResult;
  sResult.Assign({{QStringLiteral("RESPONSE"), QStringLiteral("Connect")},
                  {QStringLiteral("MESSAGE"), QStringLiteral("CONNECTED AND LOGGED IN")}});
  // ProcessResponse is called directly to see its return value. The second argument is the raw
  // text, unlike the elements on purpose, so that it can be recognised in the log after
  // sResponseOrg.
  EXPECT_FALSE(window->ProcessResponse(sResult, QStringLiteral("<text>")));
  EXPECT_TRUE(MainLog().contains(
      QStringLiteral("??? Tarsen, frmDisplayTemplate, ProcessResponse-2-3-900() ??? ERROR")));
  // Connected is the first thing the accepted login asks of the parent, so the failure names it
  // and nothing after it runs.
  EXPECT_TRUE(
      MainLog().contains(QStringLiteral("Object doesn't support this property or method: Connected^M^J"
                                        "sRequestData=") +
                         kConnect + QStringLiteral("^M^JsResponseOrg=<text>")));
}

}  // namespace
}  // namespace vistrand
