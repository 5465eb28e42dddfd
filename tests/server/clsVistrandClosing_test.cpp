#include <gtest/gtest.h>

#include "client/EventWait.h"
#include "dvr/DisplayWindows.h"
#include "dvr/frmDisplayTemplate.h"
#include "foundation/Clock.h"
#include "foundation/database/DatabaseState.h"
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
  void SetUp() override {
    ServerFixture::SetUp();
    // Every reading of the monotonic clock is a second later: the five-second wait ends at once.
    SetMonotonicClock([this] { return clockMs += 1000; });
    server = NewServerObject();
    sCmd = Configuration(3);
    ASSERT_TRUE(Start(server, sCmd));
    server->SetoParent(parent);
  }
  QStringList Relayed() const {
    QStringList texts;
    for (const auto& call : parent->callbacks) texts.append(QString::number(call.lID) + u':' + call.sData);
    return texts;
  }
  qint64 clockMs = 0;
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
  for (const QString& line : mainLogLines()) started += line.endsWith(head + QStringLiteral(", ErrNo=1;"));
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(MainLogHas(head + QStringLiteral("BEGIN, Lobby(10.1.1.20), m_DVRCurrent=3;")));
  EXPECT_TRUE(MainLogHas(head + QStringLiteral(", blnDeviceFormCloseServer=True, m_DVRCurrent=3;")));
  EXPECT_TRUE(MainLogHas(head + QStringLiteral("DONE, Lobby(10.1.1.20)")));
}

TEST_F(ClosingTest, CanCloseFormMarksTheWindowAndArmsTheTimer) {
  server->DeviceFormClose();
  server->CallBackForm(0, kCanCloseForm, server->ID());
  EXPECT_TRUE(server->blnFormVideoUnloads(3));
  EXPECT_NE(server->TimerCloseFormID(), 0);
  EXPECT_TRUE(CloseFormTimerArmed(server->TimerCloseFormID()));
  EXPECT_EQ(Relayed(), QStringList{QStringLiteral("0:Can Close Form")});
  EXPECT_EQ(parent->callbacks.first().sData2, server->ID());
}

TEST_F(ClosingTest, CanCloseFormNamingNoWindowArmsTheTimerAnyway) {
  server->CallBackForm(0, kCanCloseForm, QStringLiteral("9-9-9"));
  EXPECT_FALSE(server->blnFormVideoUnloads(3));
  EXPECT_TRUE(CloseFormTimerArmed(server->TimerCloseFormID()));
  EXPECT_TRUE(Relayed().isEmpty());  // the host did not ask for the closing
}

TEST_F(ClosingTest, TimerFiresOnceAndUnloadsTheServerObjectsWindow) {
  G_blnDisplayForm() = true;
  server->CallBackForm(0, kCanCloseForm, server->ID());
  const std::int32_t id = server->TimerCloseFormID();
  TimerCloseForm(id);
  EXPECT_FALSE(CloseFormTimerArmed(id));
  EXPECT_FALSE(server->blnFormVideoUnloads(3));
  EXPECT_FALSE(ServerProcess().ServerObjects.at(3));
  EXPECT_TRUE(MainLogHas(QStringLiteral("Vistrand, clsVistrand, UnloadForm(2-3-") + sCmd[4] +
                         QStringLiteral(") BEGIN, g_DVRCurrent=3, G_blnDisplayForm=True;")));
}

TEST_F(ClosingTest, UnloadFormBeforeCanCloseFormKeepsEverything) {
  server->UnloadForm();
  EXPECT_TRUE(DisplayWindowAt(3));
  EXPECT_TRUE(Database().oConnection);
  EXPECT_TRUE(MainLogHas(QStringLiteral(") DONE, blnAllUnloaded=False, (oConnection Is Nothing)=False;")));
}

TEST_F(ClosingTest, FormClosedIsRelayedAfterTheWaitAndTheLastWindowDropsTheConnection) {
  server->DisplayFormClose(server->ID());
  EXPECT_FALSE(DisplayWindowAt(3));
  EXPECT_EQ(Relayed(), QStringList{QStringLiteral("0:Form Closed")});
  EXPECT_FALSE(server->oParent());
  EXPECT_GE(clockMs, 5000);
  EXPECT_TRUE(MainLogHas(QStringLiteral("Vistrand, clsVistrand, CallBackForm(2-3-") + sCmd[4] +
                         QStringLiteral(") Case sFormClosed, (oParent Is Nothing)=False;")));
  server->UnloadForm();
  EXPECT_FALSE(Database().oConnection);
}

TEST_F(ClosingTest, DvrTextsGoToTheParentWhenThereIsOne) {
  server->CallBackForm(1, QStringLiteral("<RESPONSE>x</RESPONSE>"), QString());
  server->CallBackForm(0, QStringLiteral("UNITDESK"), QString());
  server->CallBackForm(0, QStringLiteral("Form Opened"), QString());
  EXPECT_EQ(Relayed(),
            (QStringList{QStringLiteral("1:<RESPONSE>x</RESPONSE>"), QStringLiteral("0:UNITDESK")}));
  server->SetoParent(nullptr);
  server->CallBackForm(1, QStringLiteral("<RESPONSE>y</RESPONSE>"), QString());
  EXPECT_EQ(parent->callbacks.size(), 2);
}

TEST_F(ClosingTest, DvrIndexAboveThirtyTwoClosesLikeAnyOther) {
  const auto big = NewServerObject();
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
