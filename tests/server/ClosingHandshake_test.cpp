#include <gtest/gtest.h>

#include "client/EventWait.h"
#include "dvr/DisplayWindows.h"
#include "dvrsim/DvrSimulator.h"
#include "foundation/Clock.h"
#include "foundation/database/DatabaseState.h"
#include "foundation/database/TarsenUserPool.h"
#include "server/ServerFixture.h"
#include "server/ServerProcessState.h"
#include "server/TimerCloseForm.h"

namespace vistrand::test {
namespace {

using ws::WaitUntil;

// A server object and its window against the simulated DVR, closed the way the host closes it.
class ClosingHandshakeTest : public ServerFixture {
 protected:
  QStringList Notifications() const {
    QStringList texts;
    for (const auto& call : parent->callbacks)
      if (call.lID == 0) texts.append(call.sData);
    return texts;
  }
  std::shared_ptr<TestHost> parent = std::make_shared<TestHost>();
};

TEST_F(ClosingHandshakeTest, ConnectedWindowClosesUnloadsAndReportsFormClosed) {
  DvrSimulatorSettings settings;
  settings.logicalName = QStringLiteral("Vistrand-3");  // the name the server object gives its DVR
  settings.users.insert(kDvrUser, kClearPassword);
  DvrSimulator dvr(settings);
  ASSERT_TRUE(dvr.listen());
  const auto server = NewServerObject();
  QStringList sCmd = Configuration(3);
  sCmd[2] = sCmd[3] = QString::number(dvr.port());
  ASSERT_TRUE(Start(server, sCmd));
  server->SetoParent(parent);
  ASSERT_TRUE(WaitUntil([&] { return server->Connected(); }));
  EXPECT_EQ(dvr.loggedInCount(), 1);

  server->DeviceFormClose();
  ASSERT_TRUE(WaitUntil([&] { return Notifications().contains(QStringLiteral("Can Close Form")); }));
  EXPECT_TRUE(dvr.requests().join(u'\n').contains(QStringLiteral("Close")));
  EXPECT_TRUE(server->blnFormVideoUnloads(3));
  const std::int32_t timer = server->TimerCloseFormID();
  ASSERT_TRUE(CloseFormTimerArmed(timer));
  EXPECT_TRUE(Database().oConnection);

  SetMonotonicClock([ms = qint64{0}]() mutable { return ms += 1000; });  // the five-second wait ends at once
  TimerCloseForm(timer);
  EXPECT_FALSE(CloseFormTimerArmed(timer));
  EXPECT_EQ(Notifications(), (QStringList{QStringLiteral("Can Close Form"), QStringLiteral("Form Closed")}));
  EXPECT_FALSE(server->oParent());
  EXPECT_FALSE(DisplayWindowAt(3));
  EXPECT_FALSE(ServerProcess().ServerObjects.at(3));
  EXPECT_FALSE(Database().oConnection);  // the last window went
  EXPECT_TRUE(MainLogHas(QStringLiteral(") DONE, blnAllUnloaded=True, (oConnection Is Nothing)=True;")));
}

TEST_F(ClosingHandshakeTest, AWindowClosedBeforeItsDvrAnsweredEndsTheSessionAndUnloads) {
  DvrSimulatorSettings settings;
  settings.logicalName = QStringLiteral("Vistrand-3");
  settings.users.insert(kDvrUser, kClearPassword);
  DvrSimulator dvr(settings);
  dvr.faults().slowMs = 300;  // the Connect's answer comes after the host's close
  ASSERT_TRUE(dvr.listen());
  const auto server = NewServerObject();
  QStringList sCmd = Configuration(3);
  sCmd[2] = sCmd[3] = QString::number(dvr.port());
  ASSERT_TRUE(Start(server, sCmd));
  server->SetoParent(parent);
  server->DeviceFormClose();
  EXPECT_FALSE(Notifications().contains(QStringLiteral("Can Close Form")));
  ASSERT_TRUE(WaitUntil([&] { return Notifications().contains(QStringLiteral("Can Close Form")); }));
  EXPECT_EQ(dvr.requests().filter(QStringLiteral("<REQUEST>Close</REQUEST>")).size(), 1);
  EXPECT_TRUE(dvr.requests().filter(QStringLiteral("<REQUEST>EventPolling</REQUEST>")).isEmpty());
  EXPECT_FALSE(server->Connected());
  EXPECT_FALSE(MainLogHas(QStringLiteral("oSocket Is Nothing")));

  SetMonotonicClock([ms = qint64{0}]() mutable { return ms += 1000; });
  TimerCloseForm(server->TimerCloseFormID());
  EXPECT_EQ(Notifications(), (QStringList{QStringLiteral("Can Close Form"), QStringLiteral("Form Closed")}));
  EXPECT_FALSE(DisplayWindowAt(3));
}

}  // namespace
}  // namespace vistrand::test
