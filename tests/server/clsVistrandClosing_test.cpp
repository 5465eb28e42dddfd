/*
 * Exercises the closing of a server object in its stages: DeviceFormClose lets the socket
 * component go and starts the window's closing, "Can Close Form" marks windows by ID and arms a
 * timer, the timer or UnloadForm unloads the marked windows, and "Form Closed" reaches the host
 * after a wait. The tests either let this sequence run or enter it at one stage by calling
 * CallBackForm or a timer routine themselves. A TestHost set as parent records what is relayed.
 * The display windows, ServerObjects, G_blnDisplayForm and the database connection are
 * process-wide state that these stages change.
 */
#include <gtest/gtest.h>

#include "client/EventWait.h"
#include "components/socketserver/SocketComponent.h"
#include "dvr/DisplayWindows.h"
#include "dvr/frmDisplayTemplate.h"
#include "foundation/Clock.h"
#include "hostdb/DatabaseState.h"
#include "server/ServerFixture.h"
#include "server/ServerProcessState.h"
#include "server/TimerCloseForm.h"

namespace vistrand::test {
namespace {

using ws::WaitUntil;

const QString kCanCloseForm = QStringLiteral("Can Close Form");
const QString kFormClosed = QStringLiteral("Form Closed");

class ClosingTest : public ServerFixture {
 protected:
  // The parent is set after the start, so its list holds nothing relayed during the start itself.
  // GoogleTest skips the test body when SetUp fails fatally, so the tests can count on a started
  // server object.
  void SetUp() override {
    ServerFixture::SetUp();
    server = NewServerObject();
    sCmd = Configuration(3);
    ASSERT_TRUE(Start(server, sCmd));
    server->SetoParent(parent);
  }
  // The window's notifications relayed to the host (lID 0), without the DVR texts.
  QStringList Relayed() const {
    QStringList texts;
    for (const auto& call : parent->callbacks)
      if (call.lID == 0) texts.append(QStringLiteral("0:") + call.sData);
    return texts;
  }
  // Keeps just the texts that a test sent itself, marked by "test:", so that messages from the
  // window's own DVR link cannot upset the comparison.
  QStringList RelayedDvrTexts() const {
    QStringList texts;
    for (const auto& call : parent->callbacks)
      if (call.lID == 1 && call.sData.startsWith(QStringLiteral("test:"))) texts.append(call.sData);
    return texts;
  }
  // Held by the fixture as well, so the recorded callbacks can still be read after the server
  // object has dropped its parent.
  std::shared_ptr<TestHost> parent = std::make_shared<TestHost>();
  std::shared_ptr<clsVistrand> server;
  QStringList sCmd;
};

TEST_F(ClosingTest, DeviceFormCloseReleasesTheSocketComponentOnce) {
  auto client = ConnectedClient(server->ServerPort());
  ASSERT_TRUE(client);
  server->DeviceFormClose();
  EXPECT_TRUE(server->blnDeviceFormCloseServer());
  EXPECT_FALSE(server->oSocket());
  EXPECT_TRUE(WaitUntil([&] { return !client->IsConnected(); }));
  server->DeviceFormClose();
  const QString head = QStringLiteral("Vistrand, DeviceFormClose(2-3-") + sCmd[4] + QStringLiteral(") ");
  int started = 0;
  // Adds 1 for a line ending in step ErrNo=1 and 0 otherwise. A total of 1 after two calls shows
  // that the second call did not log that step again.
  for (const QString& line : mainLogLines()) started += line.endsWith(head + QStringLiteral(", ErrNo=1;"));
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(MainLogHas(head + QStringLiteral("BEGIN, Lobby(127.0.0.1), m_DVRCurrent=3;")));
  EXPECT_TRUE(MainLogHas(head + QStringLiteral(", blnDeviceFormCloseServer=True, m_DVRCurrent=3;")));
  EXPECT_TRUE(MainLogHas(head + QStringLiteral("DONE, Lobby(127.0.0.1)")));
}

TEST_F(ClosingTest, AFailureAfterTheWindowsClosingIsTracedWithItsStepAndLogged) {
  server->SetoSocket(std::make_shared<SocketComponent>());  // offers no DeviceFormClose
  server->DeviceFormClose();
  const QString head = QStringLiteral("Vistrand, DeviceFormClose(2-3-") + sCmd[4] + QStringLiteral(") ");
  // ErrNo is the step reached rather than an error code: a normal run logs ErrNo=1, and the
  // refused call to the component comes at step 2.
  EXPECT_TRUE(MainLogHasLineEndingWith(
      head + QStringLiteral(", ErrNo=2, lErrorCode=0; Object doesn't support this property or method: "
                            "DeviceFormClose")));
  EXPECT_TRUE(MainLogHas(QStringLiteral("??? Vistrand, DeviceFormClose-2-3-") + sCmd[4]));
  EXPECT_FALSE(MainLogHas(head + QStringLiteral("DONE")));
  server->SetoSocket(nullptr);  // the process's teardown would ask it again
}

TEST_F(ClosingTest, CanCloseFormMarksTheWindowAndArmsTheTimer) {
  // Without a DVR link the window's closing sequence ends at once with "Can Close Form".
  server->DeviceFormClose();
  ASSERT_TRUE(WaitUntil([&] { return server->blnFormVideoUnloads(3); }));
  EXPECT_NE(server->TimerCloseFormID(), 0);
  EXPECT_TRUE(CloseFormTimerArmed(server->TimerCloseFormID()));
  EXPECT_EQ(Relayed(), QStringList{QStringLiteral("0:Can Close Form")});
  EXPECT_TRUE(G_blnDisplayForm());
}

TEST_F(ClosingTest, CanCloseFormNamingNoWindowArmsTheTimerAnyway) {
  // No window has the ID 9-9-9, so no mark is set, yet the timer is armed as for a match.
  server->CallBackForm(0, kCanCloseForm, QStringLiteral("9-9-9"));
  EXPECT_FALSE(server->blnFormVideoUnloads(3));
  EXPECT_TRUE(CloseFormTimerArmed(server->TimerCloseFormID()));
  EXPECT_TRUE(Relayed().isEmpty());  // the host did not ask for the closing
}

TEST_F(ClosingTest, TimerFiresOnceAndUnloadsTheServerObjectsWindow) {
  // In the full sequence DeviceFormClose leaves this true. The callback is sent here without that
  // step, so the test sets the flag itself.
  G_blnDisplayForm() = true;
  server->CallBackForm(0, kCanCloseForm, server->ID());
  // Copied before the timer routine runs, so that the later check asks about the same timer
  // whatever the object holds by then.
  const std::int32_t id = server->TimerCloseFormID();
  TimerCloseForm(id);
  EXPECT_FALSE(CloseFormTimerArmed(id));
  EXPECT_FALSE(server->blnFormVideoUnloads(3));
  // Only the slot is emptied; the fixture's own pointer keeps the object alive for the checks
  // around this line.
  EXPECT_FALSE(ServerProcess().ServerObjects.at(3));
  EXPECT_TRUE(MainLogHas(QStringLiteral("Vistrand, clsVistrand, UnloadForm(2-3-") + sCmd[4] +
                         QStringLiteral(") BEGIN, g_DVRCurrent=3, G_blnDisplayForm=True;")));
}

TEST_F(ClosingTest, CanCloseFormMarksEveryWindowOfItsIDAndTheUnloadAsksEachToGo) {
  // A second window briefly with the same ID, in a slot of its own.
  auto twin = frmDisplayTemplate::Create();
  twin->m_DVRCurrent = 5;
  twin->blnVistrand = true;
  twin->blnDisplayForm = true;
  SetDisplayWindow(5, twin);
  // The twin stands in slot 5 but carries the ID of window 3, so a search by ID finds two windows,
  // while slot 4 stays unmarked.
  SetDisplayWindowID(5, server->ID());
  G_blnDisplayForm() = true;
  server->CallBackForm(0, kCanCloseForm, server->ID());
  EXPECT_TRUE(server->blnFormVideoUnloads(3));
  EXPECT_TRUE(server->blnFormVideoUnloads(5));
  EXPECT_FALSE(server->blnFormVideoUnloads(4));
  server->UnloadForm();
  // Each mark goes as its window is asked to unload.
  EXPECT_FALSE(DisplayWindowAt(3));
  EXPECT_FALSE(server->blnFormVideoUnloads(3));
  EXPECT_FALSE(server->blnFormVideoUnloads(5));
  // The twin may or may not be gone by now, so the expected count follows slot 5. Either way
  // window 3 must no longer be counted.
  EXPECT_EQ(DisplayWindowCount(), DisplayWindowAt(5) ? 1u : 0u);
}

TEST_F(ClosingTest, UnloadFormBeforeCanCloseFormKeepsEverything) {
  // Without a "Can Close Form" no window is marked, so the unload finds nothing to take down and
  // keeps the connection for the window still loaded.
  server->UnloadForm();
  EXPECT_TRUE(DisplayWindowAt(3));
  EXPECT_TRUE(Database().oConnection);
  EXPECT_TRUE(MainLogHas(QStringLiteral(") DONE, blnAllUnloaded=False, (oConnection Is Nothing)=False;")));
}

TEST_F(ClosingTest, FormClosedIsRelayedAfterTheWaitAndTheLastWindowDropsTheConnection) {
  server->DisplayFormClose(server->ID());
  EXPECT_FALSE(DisplayWindowAt(3));
  ASSERT_TRUE(server->FormClosedWaiting());
  EXPECT_TRUE(Relayed().isEmpty()) << "Form Closed comes at the end of the wait";
  server->DisplayFormClose(server->ID());  // a second report during the wait starts no second wait
  // Ends the wait by calling the timer routine directly. The relay happens here, and the parent is
  // dropped after it, which is why the log line still says the parent is there.
  server->TimerFormClosed_Timer();
  EXPECT_EQ(Relayed(), QStringList{QStringLiteral("0:Form Closed")});
  EXPECT_FALSE(server->oParent());
  EXPECT_FALSE(server->FormClosedWaiting());
  EXPECT_TRUE(MainLogHas(QStringLiteral("Vistrand, clsVistrand, CallBackForm(2-3-") + sCmd[4] +
                         QStringLiteral(") Case sFormClosed, (oParent Is Nothing)=False;")));
  // The window is already gone, so this unload finds none left and lets the database connection
  // go.
  server->UnloadForm();
  EXPECT_FALSE(Database().oConnection);
}

TEST_F(ClosingTest, DvrTextsGoToTheParentWhenThereIsOne) {
  server->CallBackForm(1, QStringLiteral("test:x"), QString());
  // "UNITDESK" is passed on to the parent while "Form Opened" is held back, though both come with
  // lID 0.
  server->CallBackForm(0, QStringLiteral("UNITDESK"), QString());
  server->CallBackForm(0, QStringLiteral("Form Opened"), QString());
  EXPECT_EQ(RelayedDvrTexts(), QStringList{QStringLiteral("test:x")});
  EXPECT_TRUE(Relayed().contains(QStringLiteral("0:UNITDESK")));
  EXPECT_FALSE(Relayed().contains(QStringLiteral("0:Form Opened")));
  server->SetoParent(nullptr);
  server->CallBackForm(1, QStringLiteral("test:y"), QString());
  EXPECT_EQ(RelayedDvrTexts(), QStringList{QStringLiteral("test:x")});
}

TEST_F(ClosingTest, DvrIndexAboveThirtyTwoClosesLikeAnyOther) {
  const auto big = NewServerObject();
  // Index 40 would not fit a mark kept as one bit of a 32-bit number. Slot 3, started in SetUp,
  // must stay untouched when 40 is unloaded.
  ASSERT_TRUE(Start(big, Configuration(40)));
  G_blnDisplayForm() = true;
  big->CallBackForm(0, kCanCloseForm, big->ID());
  EXPECT_TRUE(big->blnFormVideoUnloads(40));
  TimerCloseForm(big->TimerCloseFormID());
  EXPECT_FALSE(ServerProcess().ServerObjects.at(40));
  EXPECT_TRUE(ServerProcess().ServerObjects.at(3));
}

}  // namespace
}  // namespace vistrand::test
