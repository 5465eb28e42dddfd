/*
 * Walks a display window through its closing sequence and checks what reaches the parent, the
 * login pool and the log. DeviceFormClose sends a Close request, the answer SERVER CLOSED moves
 * the window to its last step and sends the parent "Can Close Form", and only from there does
 * Unload let the window go. SetUp loads a window that is not yet connected and has its control
 * detached, so every answer is fed in by the test itself. The numbers in pool.attempts name the
 * places in the window's code that tried to give the login back.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

#include "dvr/DisplayWindowFixture.h"
#include "dvr/DisplayWindows.h"

namespace vistrand {
namespace {

const QString kLoggedIn =
    QStringLiteral("<RESPONSE>Connect</RESPONSE><MESSAGE>CONNECTED AND LOGGED IN</MESSAGE>");
const QString kServerClosed = QStringLiteral("<RESPONSE>Close</RESPONSE><MESSAGE>SERVER CLOSED</MESSAGE>");
// Closes() compares whole request texts, so this must match the sent Close exactly, logical name
// included.
const QString kClose = QStringLiteral("<REQUEST>Close</REQUEST><VS>Vistrand-3</VS>");
const QString kUnableToFindServer =
    QStringLiteral("<RESPONSE>Connect</RESPONSE><MESSAGE>UNABLE TO FIND SERVER</MESSAGE>");

class DisplayWindowClosingTest : public test::DisplayWindowFixture {
 protected:
  void SetUp() override {
    DisplayWindowFixture::SetUp();
    FillWindow(QStringLiteral("127.0.0.1"), QStringLiteral("9"));
    // Load sends the Connect request at once, so the address must be filled in and the control
    // detached before it.
    DetachControl();
    window->Load();
  }
  // ASSERT_TRUE returns from this helper only: after a failure here the calling test still runs
  // on.
  void ConnectWindow() {
    Respond(kLoggedIn);
    ASSERT_TRUE(window->blnVistrandConnected);
  }
  int Closes() const { return static_cast<int>(parent->Requests().count(kClose)); }
};

TEST_F(DisplayWindowClosingTest, AConnectedServerWindowClosesWithOneCloseThenTellsTheParentItCanGo) {
  ConnectWindow();
  window->DeviceFormClose();
  EXPECT_EQ(Closes(), 1);
  // Step 3 stands for the wait between our Close and its answer; the answer clears this flag and
  // sets the one for step 4.
  EXPECT_TRUE(window->blnDeviceFormCloseStep3);
  EXPECT_TRUE(pool.attempts.empty()) << "the session is open until the DVR answers the Close";
  Respond(kServerClosed);
  EXPECT_EQ(pool.attempts, std::vector<std::int16_t>{3});
  EXPECT_FALSE(window->blnDeviceFormCloseStep3);
  EXPECT_TRUE(window->blnInDeviceFormCloseStep4);
  EXPECT_TRUE(G_blnDisplayForm());
  EXPECT_EQ(parent->Notices().last(), QStringLiteral("Can Close Form|2-3-900"));
  EXPECT_TRUE(parent->hostEvents.empty());  // our own Close: nothing to report

  ASSERT_TRUE(window->Unload());
  EXPECT_EQ(frmMain()[3], nullptr);
  EXPECT_EQ(parent->formClosed, QStringList(QStringLiteral("2-3-900")));
  // The slot is empty by now, but the fixture's own pointer keeps the object alive, so its members
  // can still be read.
  EXPECT_FALSE(window->oParent);
  EXPECT_FALSE(window->TimerParseXml.isActive());
  EXPECT_EQ(pool.attempts.size(), 1u);  // given back once in all
}

// The window points up at its server object but never holds it: once the server object has gone,
// the window reads its parent as not set and closes without calling it.
TEST_F(DisplayWindowClosingTest, AServerObjectThatGoesIsNoLongerTheWindowsParent) {
  ConnectWindow();
  // A weak pointer sees the object go without holding it. From the reset on, parent is null, so
  // the rest of the test looks at the window alone.
  const std::weak_ptr<test::RecordingParent> gone = parent;
  parent.reset();
  EXPECT_TRUE(gone.expired()) << "the window kept its server object alive";
  EXPECT_FALSE(window->oParent);
  EXPECT_FALSE(window->oVistrand);

  window->DeviceFormClose();
  Respond(kServerClosed);
  EXPECT_TRUE(window->blnInDeviceFormCloseStep4);
  EXPECT_TRUE(window->Unload());
  EXPECT_EQ(frmMain()[3], nullptr);
}

TEST_F(DisplayWindowClosingTest, AnUnloadBeforeTheLastStepIsRefusedAndEveryCloseIsAnsweredAsOurs) {
  ConnectWindow();
  window->DeviceFormClose();
  // Refused: the window asks for the close once more instead.
  EXPECT_FALSE(window->Unload());
  EXPECT_TRUE(window->IsLoaded());
  EXPECT_TRUE(parent->formClosed.isEmpty());
  // The refused Unload sent the second Close. Two answers therefore follow, and neither may be
  // taken for a link ended by the DVR, nor may the second repeat the notice.
  EXPECT_EQ(Closes(), 2);
  Respond(kServerClosed);
  Respond(kServerClosed);
  EXPECT_TRUE(parent->hostEvents.empty());
  EXPECT_EQ(parent->Notices().count(QStringLiteral("Can Close Form|2-3-900")), 1);
  EXPECT_TRUE(window->Unload());
}

TEST_F(DisplayWindowClosingTest, AWindowThatIsNotConnectedGoesStraightToTheLastStep) {
  Respond(kUnableToFindServer);  // no Connect waits for its answer
  // Without a session there is nothing to close, so the last step is reached inside this call,
  // with no request and no answer.
  window->DeviceFormClose();
  EXPECT_EQ(Closes(), 0);
  EXPECT_TRUE(window->blnInDeviceFormCloseStep4);
  EXPECT_EQ(parent->Notices().last(), QStringLiteral("Can Close Form|2-3-900"));
  // This flag covers only the run of DeviceFormClose itself and is down again once it returns.
  EXPECT_FALSE(window->blnInDeviceFormClose);
}

TEST_F(DisplayWindowClosingTest, AnUnloadWhileConnectedStartsTheClosingSequenceInstead) {
  ConnectWindow();
  // Form_Unload answers through this reference: any value but 0 means that the unload is refused.
  std::int16_t Cancel = 0;
  window->Form_Unload(Cancel);
  EXPECT_NE(Cancel, 0);
  EXPECT_EQ(Closes(), 1);
  // A second unload arriving while DeviceFormClose runs is not cancelled.
  window->blnInDeviceFormClose = true;
  // The first call left a non-zero value here, which the check below could otherwise mistake for
  // the result of the second.
  Cancel = 0;
  window->Form_Unload(Cancel);
  EXPECT_EQ(Cancel, 0);
  EXPECT_EQ(Closes(), 1);
  EXPECT_EQ(frmMain()[3], window);  // the window was not free to go: its slot stays
}

TEST_F(DisplayWindowClosingTest, DisconnectingOnlyReconnectsOnServerClosedAndKeepsTheWindow) {
  ConnectWindow();
  parent->connected = true;
  ASSERT_TRUE(window->DisConnectedOnly());
  EXPECT_EQ(Closes(), 1);
  Respond(kServerClosed);
  const QStringList requests = parent->Requests();
  // Only the start is compared, as the rest of the request carries the address and the login.
  // Being last in the list shows that the Connect followed the Close.
  EXPECT_TRUE(requests.last().startsWith(QStringLiteral("<REQUEST>Connect</REQUEST><VS>Vistrand-3</VS>")));
  EXPECT_FALSE(window->blnInDeviceFormCloseStep4);
  // The unload is cancelled once, and the flag goes with it.
  std::int16_t Cancel = 0;
  window->Form_Unload(Cancel);
  EXPECT_NE(Cancel, 0);
  EXPECT_FALSE(window->blnDisConnectedOnly);
}

TEST_F(DisplayWindowClosingTest, ALoginThatCouldNotBeGivenBackIsTriedAgainAtTheNextPoint) {
  ConnectWindow();
  // The pool still records an attempt that fails, so the list grows while blnUserReleased stays
  // false; that flag is what lets a later point try again.
  pool.succeed = false;
  window->DeviceFormClose();
  Respond(kServerClosed);  // the link is gone: site 3 fails
  EXPECT_FALSE(window->blnUserReleased);
  EXPECT_EQ(pool.attempts, (std::vector<std::int16_t>{3}));
  pool.succeed = true;
  ASSERT_TRUE(window->Unload());  // the unload (site 1) at the latest
  EXPECT_EQ(pool.attempts, (std::vector<std::int16_t>{3, 1}));
  EXPECT_TRUE(window->blnUserReleased);
}

TEST_F(DisplayWindowClosingTest, TheLoginIsGivenBackOnceWhateverRunsAfterwards) {
  ConnectWindow();
  window->ConnectionClose();
  Respond(kServerClosed);
  // From here on the closing steps run again over a login that may already be back; the list must
  // still end with the single entry 3.
  window->DeviceFormClose();
  Respond(kServerClosed);
  std::int16_t Cancel = 0;
  window->Form_Unload(Cancel);
  window->ConnectionClose();
  EXPECT_EQ(pool.attempts, std::vector<std::int16_t>{3});
}

TEST_F(DisplayWindowClosingTest, ADvrThatNeverAnswersTheCloseKeepsTheWindowLoaded) {
  ConnectWindow();
  window->DeviceFormClose();
  // No answer is fed in, and time alone must not move the window on: the full list of notices
  // still holds just the opening one.
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_FALSE(window->Unload());
  EXPECT_EQ(parent->Notices(), QStringList(QStringLiteral("Form Opened|")));
  EXPECT_TRUE(window->IsLoaded());
}

TEST_F(DisplayWindowClosingTest, AWindowWhoseLastOwnerWentWhileAnAnswerWaitedHandlesNothingMore) {
  // The answer's handling lets events run (the cursor change): had it started,
  // the window's deletion, waiting since its last owner went, would have come inside it.
  window->TarsenAPI1_Response(kUnableToFindServer);
  // QPointer turns null when the object is destroyed, so it can tell at the end whether the window
  // has really gone.
  const QPointer<frmDisplayTemplate> watched = window.get();
  // The slot and the fixture's pointer are both let go while the answer still waits, before the
  // tick that would have handled it.
  SetDisplayWindow(3, nullptr);
  window.reset();
  SharedResponseTick().Tick();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(MainLog().contains(QStringLiteral("ConnectionFailedReset")));
  EXPECT_TRUE(parent->hostEvents.empty());
  // Deferred deletions are not delivered by processEvents outside a running event loop, so they
  // are asked for by type.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watched.isNull());
}

TEST_F(DisplayWindowClosingTest, AnUnloadingWindowHandlesNoAnswerDuringTheParentsWait) {
  // The parent's "Form Closed" wait lets events run, the window's parse timer among them.
  parent->onDisplayFormClose = [&] {
    for (const QString& text : {kUnableToFindServer, kLoggedIn}) {
      window->TarsenAPI1_Response(text);
      SharedResponseTick().Tick();
      for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
  };
  // The window never logged in, so no answer is needed between this call and the Unload.
  window->DeviceFormClose();
  ASSERT_TRUE(window->Unload());
  EXPECT_EQ(parent->formClosed, QStringList(QStringLiteral("2-3-900")));
  EXPECT_TRUE(parent->hostEvents.empty());
  EXPECT_FALSE(window->blnVistrandConnected);
  const QString log = MainLog();
  EXPECT_FALSE(log.contains(QStringLiteral("ConnectionFailedReset")));
  const QString dropped = QStringLiteral(
      "TarsenAPI1_Response(2-3-900) ??? ERROR, the window has unloaded, the DVR text is dropped, text=");
  // Each text must be logged whole, up to the closing semicolon, so that nothing the DVR sent
  // during the wait is lost without a trace.
  EXPECT_TRUE(log.contains(dropped + kUnableToFindServer + u';'));
  EXPECT_TRUE(log.contains(dropped + kLoggedIn + u';'));
  EXPECT_FALSE(window->TimerParseXml.isActive());
}

TEST_F(DisplayWindowClosingTest, TextsStillInTheRingWhenTheWindowUnloadsAreLogged) {
  window->DeviceFormClose();
  // With the parse timer stopped, the text stays in the ring until the unload, which gives the
  // backlog of 1 in the log line.
  window->TimerParseXml.stop();
  window->TarsenAPI1_Response(kUnableToFindServer);
  ASSERT_TRUE(window->Unload());
  EXPECT_TRUE(MainLog().contains(
      QStringLiteral("Form_Unload(2-3-900) ??? ERROR, the window unloads, DVR texts not handled are dropped, "
                     "iResponseBacklog=1;")));
}

}  // namespace
}  // namespace vistrand
