#include "server/VistrandProcess.h"

#include <gtest/gtest.h>

#include <QPointer>

#include "com/ComponentFactory.h"
#include "com/HostReferences.h"
#include "components/socketserver/WinSockServer.h"
#include "dvr/DisplayWindows.h"
#include "dvr/frmDisplayTemplate.h"
#include "foundation/LogSwitches.h"
#include "hostdb/DatabaseState.h"
#include "server/ServerFixture.h"
#include "server/ServerProcessState.h"
#include "timesync/TimeZoneState.h"
#include "wsprotocol/DvrEventRecord.h"

namespace vistrand::test {
namespace {

using VistrandProcessTest = ServerFixture;

// What a program does after its event loop has returned with a server object still running (a
// close that timed out): everything backed by a widget, a socket or a connection goes now.
TEST_F(VistrandProcessTest, TeardownClosesWindowsSocketsAndConnectionsWhileTheApplicationLives) {
  const auto server = NewServerObject();
  ASSERT_TRUE(Start(server, Configuration(3)));
  const auto* listener = dynamic_cast<const WinSockServer*>(server->oSocket().get());
  ASSERT_TRUE(listener && listener->IsListening());
  QPointer<frmDisplayTemplate> window = DisplayWindowAt(3).get();
  ASSERT_TRUE(window);

  Process().Teardown();

  EXPECT_FALSE(listener->IsListening());
  EXPECT_TRUE(window.isNull()) << "the window was left for static destruction";
  EXPECT_TRUE(Process().frmMain().empty());
  EXPECT_TRUE(Process().ServerProcess().ServerObjects.empty());
  EXPECT_TRUE(Process().ServerProcess().closeFormTimers.empty());
  EXPECT_FALSE(Process().Database().oConnection);
  EXPECT_FALSE(Process().Database().outbox);
  EXPECT_FALSE(Process().Host().oExt);

  Process().Teardown();  // a second teardown finds nothing to do
  EXPECT_TRUE(Process().frmMain().empty());
}

TEST_F(VistrandProcessTest, ResetForTestsPutsEveryValueBackAsAtProcessStart) {
  const QString progId = QStringLiteral("Vistrand.TestOnly");
  ComponentFactory::Register(progId, [] { return ComObjectPtr{}; });
  Process().Switches().DebugFlags = 12345;
  Process().G_blnDisplayForm() = true;
  Process().UDTDVREvent().EventID = 10322;
  Process().ServerProcess().g_DVRCurrent = 7;
  Process().ServerProcess().sReply = QStringLiteral("left over");
  Process().TimeZones().indexToTimeZone = 5;

  Process().ResetForTests();

  EXPECT_FALSE(ComponentFactory::IsRegistered(progId));
  EXPECT_EQ(Process().Switches().DebugFlags, LogSwitches{}.DebugFlags);
  EXPECT_FALSE(Process().G_blnDisplayForm());
  EXPECT_EQ(Process().UDTDVREvent().EventID, DvrEventRecord{}.EventID);
  EXPECT_EQ(Process().ServerProcess().g_DVRCurrent, 0);
  EXPECT_TRUE(Process().ServerProcess().sReply.isEmpty());
  EXPECT_EQ(Process().TimeZones().indexToTimeZone, 0);
}

}  // namespace
}  // namespace vistrand::test
