/*
 * Hands single answer texts to a loaded window, with no simulator involved, and checks how each
 * one is dispatched. The effects show in three places: the flags and camera indexes of the panes,
 * the requests relayed to the recording parent, and the main log. Some answers set off the next
 * request, so those tests prepare the pane state, respond, and then read the last request. The
 * closing sequence chains three such answers, and their order matters because each step starts
 * from the state the one before it left.
 */
#include <gtest/gtest.h>

#include "dvr/DisplayWindowFixture.h"

namespace vistrand {
namespace {

class ResponseDispatcherTest : public test::DisplayWindowFixture {
 protected:
  void SetUp() override {
    DisplayWindowFixture::SetUp();
    LoadDetachedWindow();
    // Answers find their pane by these names, so they must match the VIEW texts used in the tests.
    // blnEndLiveStream starts as true so that a test can see a started stream clear it.
    for (int i = 0; i < 17; ++i) {
      window->TarsenViewPaneCurrent[i].ViewName = QStringLiteral("Vistrand-3-VIEW-") + QString::number(i);
      window->TarsenViewPaneCurrent[i].blnEndLiveStream = true;
    }
  }
  UDTTarsenViewPane& pane(int i) { return window->TarsenViewPaneCurrent[i]; }
  // Counts over the whole log, which keeps growing during a test, so a caller interested in one
  // answer compares the count before and after it.
  int CaseElseEntries() const {
    return static_cast<int>(MainLog().count(QStringLiteral("??? ERROR In Case Else")));
  }
};

TEST_F(ResponseDispatcherTest, UnexpectedElementsAndMessagesAreLoggedWithTheirCaseAndCode) {
  // Each row holds an answer and the title, element name and code that its log entry must carry.
  // The element named is the one that was not expected: in the first row that is X with P20, not
  // the message behind it.
  const struct {
    const char* text;
    const char* title;
    const char* tag;
    const char* code;
  } cases[] = {
      {"<RESPONSE>Connect</RESPONSE><X>1</X><MESSAGE>ALREADY CONNECTED OR SERVER IS NOT CLOSED</MESSAGE>",
       "TagConnect", "X", "P20"},
      {"<RESPONSE>Close</RESPONSE><MESSAGE>WHAT</MESSAGE>", "TagClose, TagMessage", "MESSAGE", "P14"},
      {"<RESPONSE>CreateView</RESPONSE><MESSAGE>NO</MESSAGE>", "TagCreateView, TagMessage", "MESSAGE", "P15"},
      {"<RESPONSE>CreateView</RESPONSE><X>1</X>", "TagCreateView", "X", "P16"},
      {"<RESPONSE>MoveView</RESPONSE><MESSAGE>NO</MESSAGE>", "TagMoveView, TagMessage", "MESSAGE", "P21"},
      {"<RESPONSE>MoveView</RESPONSE><CHANNEL>1</CHANNEL>", "TagMoveView", "CHANNEL", "P24"},
      {"<RESPONSE>BeginLiveStream</RESPONSE><MESSAGE>NO</MESSAGE>", "TagBeginLiveStream, TagMessage",
       "MESSAGE", "P25"},
      {"<RESPONSE>BeginLiveStream</RESPONSE><TOP>1</TOP>", "TagBeginLiveStream", "TOP", "P26"},
      {"<RESPONSE>EndLiveStream</RESPONSE><MESSAGE>NO</MESSAGE>", "TagEndLiveStream, TagMessage", "MESSAGE",
       "P28"},
      {"<RESPONSE>EndLiveStream</RESPONSE><TOP>1</TOP>", "TagEndLiveStream", "TOP", "P29"},
      {"<RESPONSE>DeleteView</RESPONSE><MESSAGE>NO</MESSAGE>", "TagDeleteView, TagMessage", "MESSAGE", "P31"},
      {"<RESPONSE>DeleteView</RESPONSE><VS>x</VS>", "TagDeleteView", "VS", "P32"},
      {"<RESPONSE>Bogus</RESPONSE><MESSAGE>x</MESSAGE>", "TagResponse", "RESPONSE", "P51"},
      {"<response>Connect</response><MESSAGE>x</MESSAGE>", "response", "response", "P500"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The difference must be exactly 1. For the Bogus row this means that the unknown response
    // name is logged once and the MESSAGE after it adds no second entry.
    const int before = CaseElseEntries();
    const QString text = QString::fromLatin1(c.text);
    Respond(text);
    EXPECT_EQ(CaseElseEntries(), before + 1);
    EXPECT_TRUE(MainLog().contains(
        QStringLiteral("Tarsen, frmDisplayTemplate, ProcessResponse(2-3-900)-") +
        QString::fromLatin1(c.code) + QStringLiteral("^M^J??? ERROR In Case Else ") +
        QString::fromLatin1(c.title) + QStringLiteral(", TAG-sResult=") + QString::fromLatin1(c.tag)));
    // The entry also repeats the complete answer. The ^M^J in front of it is plain text in the
    // log, not a line break.
    EXPECT_TRUE(MainLog().contains(QStringLiteral("^M^JsResponseOrg=") + text + u';'));
  }
}

TEST_F(ResponseDispatcherTest, AnswersThatNeedNoHandlingAreNeitherHandledNorLogged) {
  // EventPolling needs nothing; Search and PlaybackControl are never asked for.
  const char* const answers[] = {
      "<RESPONSE>EventPolling</RESPONSE><VS>Vistrand-3</VS><MESSAGE>ACCEPTED</MESSAGE>",
      "<RESPONSE>Search</RESPONSE><VS>Vistrand-3</VS><MESSAGE>PLAYBACK NOT ENABLED</MESSAGE>",
      "<RESPONSE>PLAYBACKCONTROL</RESPONSE><COMMAND>PLAY</COMMAND><MESSAGE>STOPPED</MESSAGE>",
  };
  for (const char* answer : answers) {
    SCOPED_TRACE(answer);
    // Taken after loading, so error marks already in the log do not count against the answer.
    const QString before = MainLog();
    Respond(QString::fromLatin1(answer));
    EXPECT_EQ(MainLog().count(QStringLiteral("???")), before.count(QStringLiteral("???")));
  }
}

TEST_F(ResponseDispatcherTest, ACreatedViewBeginsItsStreamAndTheStartedStreamIsRecorded) {
  // Camera indexes count from 0 and channels from 1, so index 4 must be requested as channel 5
  // below.
  pane(2).IndexCamera = 4;
  Respond(QStringLiteral(
      "<RESPONSE>CreateView</RESPONSE><VIEW>Vistrand-3-VIEW-2</VIEW><MESSAGE>VIEWCREATED</MESSAGE>"));
  EXPECT_TRUE(pane(2).blnViewCreated);
  EXPECT_EQ(window->sCurrentViewName, QStringLiteral("Vistrand-3-VIEW-2"));
  EXPECT_EQ(parent->Requests().last(),
            QStringLiteral("<REQUEST>BeginLiveStream</REQUEST><VIEW>Vistrand-3-VIEW-2</VIEW>"
                           "<VS>Vistrand-3</VS><CHANNEL>5</CHANNEL>"));
  // Set to a value other than IndexCamera, so that the 4 found afterwards can only come from the
  // started stream's answer. blnDisConnectedOnly is set for the same reason: the answer has to
  // clear it.
  pane(2).IndexCameraLast = 0;
  window->blnDisConnectedOnly = true;
  Respond(
      QStringLiteral("<RESPONSE>BeginLiveStream</RESPONSE><VIEW>Vistrand-3-VIEW-2</VIEW><VS>Vistrand-3</VS>"
                     "<CHANNEL>5</CHANNEL><MESSAGE>LIVE STREAM STARTED</MESSAGE>"));
  EXPECT_TRUE(pane(2).blnLiveStreamStarted);
  EXPECT_FALSE(pane(2).blnEndLiveStream);
  EXPECT_EQ(pane(2).IndexCameraLast, 4);
  EXPECT_FALSE(window->blnDisConnectedOnly);
}

// The elements take effect in the order of the text. When MESSAGE is reached the view name is
// still empty, and the VIEW that follows comes too late to direct the change to pane 1.
TEST_F(ResponseDispatcherTest, AMessageBeforeItsViewIsHandledWithoutAViewName) {
  pane(0).ViewName.clear();
  Respond(QStringLiteral(
      "<RESPONSE>CreateView</RESPONSE><MESSAGE>VIEWCREATED</MESSAGE><VIEW>Vistrand-3-VIEW-1</VIEW>"));
  EXPECT_TRUE(pane(0).blnViewCreated);  // the pane without a name took it
  EXPECT_FALSE(pane(1).blnViewCreated);
}

// A name that no pane carries is logged as an error, yet the answer still takes effect on pane 0:
// its IndexCameraLast goes from 1 to 6. A change to the lookup's fallback would show up here.
TEST_F(ResponseDispatcherTest, AStreamStartedOnAnUnknownViewChangesPaneZero) {
  pane(0).IndexCamera = 6;
  pane(0).IndexCameraLast = 1;
  Respond(QStringLiteral(
      "<RESPONSE>BeginLiveStream</RESPONSE><VIEW>NOPE</VIEW><MESSAGE>LIVE STREAM STARTED</MESSAGE>"));
  EXPECT_EQ(pane(0).IndexCameraLast, 6);
  EXPECT_TRUE(MainLog().contains(QStringLiteral("GetPaneIndex(2-3-900) ??? ERROR, index2=16, sView=NOPE;")));
}

TEST_F(ResponseDispatcherTest, AnEndedStreamStartsTheWaitingCameraSwitchOfPaneZero) {
  pane(0).blnViewCreated = true;
  pane(0).blnLiveStreamStarted = true;
  // A switch is waiting for the old stream to end. The answer clears the flag, makes currentCamera
  // the pane's camera and requests its stream: camera 0 becomes channel 1.
  window->blnSwitchCamera = true;
  window->currentCamera = 0;
  Respond(
      QStringLiteral("<RESPONSE>EndLiveStream</RESPONSE><VIEW>Vistrand-3-VIEW-0</VIEW><MESSAGE>LIVE STREAM "
                     "ENDED</MESSAGE>"));
  EXPECT_FALSE(window->blnSwitchCamera);
  EXPECT_TRUE(pane(0).blnEndLiveStream);
  EXPECT_EQ(pane(0).IndexCamera, 0);
  EXPECT_EQ(parent->Requests().last(),
            QStringLiteral("<REQUEST>BeginLiveStream</REQUEST><VIEW>Vistrand-3-VIEW-0</VIEW>"
                           "<VS>Vistrand-3</VS><CHANNEL>1</CHANNEL>"));
}

TEST_F(ResponseDispatcherTest, TheClosingSequenceOfADisplayWindowRunsThroughStreamsViewsAndClose) {
  window->blnVistrand = false;  // an operator's window ends its streams and views first
  window->Connected = true;
  // A created view with a running stream makes the close begin with EndLiveStream; camera index 2
  // gives channel 3 in that request.
  pane(0).blnViewCreated = true;
  pane(0).blnLiveStreamStarted = true;
  pane(0).blnEndLiveStream = false;
  pane(0).IndexCamera = 2;
  window->sCurrentViewName = pane(0).ViewName;
  // Sends only the first request. Each later step waits for the DVR's answer to the one before,
  // with the step flags marking which answer is due.
  window->DeviceFormClose();
  EXPECT_TRUE(window->blnDeviceFormCloseStep1);
  EXPECT_EQ(parent->Requests().last(),
            QStringLiteral("<REQUEST>EndLiveStream</REQUEST><VIEW>Vistrand-3-VIEW-0</VIEW>"
                           "<VS>Vistrand-3</VS><CHANNEL>3</CHANNEL>"));
  Respond(
      QStringLiteral("<RESPONSE>EndLiveStream</RESPONSE><VIEW>Vistrand-3-VIEW-0</VIEW><MESSAGE>LIVE STREAM "
                     "ENDED</MESSAGE>"));
  EXPECT_FALSE(window->blnDeviceFormCloseStep1);
  EXPECT_TRUE(window->blnDeviceFormCloseStep2);
  EXPECT_EQ(parent->Requests().last(),
            QStringLiteral("<REQUEST>DeleteView</REQUEST><VIEW>Vistrand-3-VIEW-0</VIEW>"));
  // Deleting the view clears the current view name and the pane's created flag, and only then is
  // the server asked to close.
  Respond(QStringLiteral(
      "<RESPONSE>DeleteView</RESPONSE><VIEW>Vistrand-3-VIEW-0</VIEW><MESSAGE>VIEWDELETED</MESSAGE>"));
  EXPECT_TRUE(window->sCurrentViewName.isEmpty());
  EXPECT_FALSE(pane(0).blnViewCreated);
  EXPECT_TRUE(window->blnDeviceFormCloseStep3);
  EXPECT_EQ(parent->Requests().last(), QStringLiteral("<REQUEST>Close</REQUEST><VS>Vistrand-3</VS>"));
  Respond(QStringLiteral("<RESPONSE>Close</RESPONSE><MESSAGE>SERVER CLOSED</MESSAGE>"));
  // Notices() joins the two texts of a notification with a bar, so the second half is the parent's
  // ID.
  EXPECT_EQ(parent->Notices().last(), QStringLiteral("Can Close Form|2-3-900"));
}

TEST_F(ResponseDispatcherTest, DeleteAndMoveFailuresAreLoggedWithTheRequestThatCausedThem) {
  Respond(
      QStringLiteral("<RESPONSE>DeleteView</RESPONSE><VIEW>V</VIEW><MESSAGE>VIEW DOES NOT EXIST</MESSAGE>"));
  // This answer names no view, and the failure must still be logged under its own case.
  Respond(QStringLiteral(
      "<RESPONSE>DeleteView</RESPONSE><MESSAGE>END LIVE STREAM BEFORE DELETING VIEW</MESSAGE>"));
  // A successful move among the failures: it logs no error that is checked here but sets
  // blnViewSize on pane 3.
  Respond(QStringLiteral(
      "<RESPONSE>MoveView</RESPONSE><VIEW>Vistrand-3-VIEW-3</VIEW><MESSAGE>SIZE/POSITION CHANGED</MESSAGE>"));
  Respond(QStringLiteral("<RESPONSE>MoveView</RESPONSE><MESSAGE>NO SERVER PROVIDED</MESSAGE>"));
  const QString log = MainLog();
  EXPECT_TRUE(log.contains(
      QStringLiteral("ProcessResponse(2-3-900) ??? Error ###, Case TagDeleteView, TagViewDoesNotExist"
                     "^M^JsRequestData=")));
  EXPECT_TRUE(
      log.contains(QStringLiteral("ProcessResponse(2-3-900) ??? Error ###, Case TagDeleteView, "
                                  "TagEndLiveStreamBeforeDeletingView^M^JsRequestData=")));
  EXPECT_TRUE(log.contains(
      QStringLiteral("ProcessResponse(2-3-900) ??? Error ###, Case TagMoveView, TagNoServerProvided")));
  EXPECT_TRUE(pane(3).blnViewSize);
  // Failures the dispatcher knows have their own log entries and must not also end up in the entry
  // for unexpected elements.
  EXPECT_EQ(CaseElseEntries(), 0);
}

}  // namespace
}  // namespace vistrand
