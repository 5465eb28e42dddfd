#include "server/VistrandProcess.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QPointer>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>

#include "com/ComponentFactory.h"
#include "com/HostReferences.h"
#include "components/socketserver/WinSockServer.h"
#include "dvr/DisplayWindows.h"
#include "dvr/DvrTable.h"
#include "dvr/ResponseTick.h"
#include "dvr/StandbyLookRound.h"
#include "dvr/frmDisplayTemplate.h"
#include "eventloop/SharedTick.h"
#include "eventloop/SharedTimer.h"
#include "eventloop/TickRegistry.h"
#include "eventloop/WorkerThread.h"
#include "foundation/Clock.h"
#include "foundation/LogSwitches.h"
#include "hostdb/DatabaseState.h"
#include "server/LeaseRenewalRound.h"
#include "server/ServerFixture.h"
#include "server/ServerProcessState.h"
#include "support/ProgramFolderFixture.h"
#include "timesync/TimeZoneState.h"
#include "watch/SiteWatch.h"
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

// The program's end with a worker stuck in a call (a host database that stopped answering): the
// process ends with the program's status, said in the main log, before the log and the watch the
// worker reaches once its call returns are destroyed (tearing them down under it ended the process
// with an abort instead).
using VistrandProcessEndTest = ProgramFolderFixture;

TEST_F(VistrandProcessEndTest, AnEndWithAWorkerStillInACallExitsWithTheProgramsStatus) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child goes on from here, in this program folder
  EXPECT_EXIT(
      {
        VistrandProcess process;
        auto release = std::make_shared<std::promise<void>>();
        WorkerThread stuck(QStringLiteral("TestWorker"));
        std::promise<void> started;
        stuck.Post([&started, released = release->get_future().share()] {
          started.set_value();
          released.wait();
          Watch().alarmRowsDelivered.Add(1);
        });
        started.get_future().wait();
        if (stuck.Stop(std::chrono::milliseconds(20))) std::exit(1);  // the job cannot have ended
        process.End(7);
        release->set_value();
        std::exit(0);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_TRUE(MainLogHas(QStringLiteral("the process ends with 1 worker thread(s) still in a call")));
}

TEST_F(VistrandProcessTest, AnEndWithNoWorkerLeftTearsDownAndReturnsTheStatus) {
  const auto server = NewServerObject();
  ASSERT_TRUE(Start(server, Configuration(3)));
  EXPECT_EQ(Process().End(5), 5);
  EXPECT_TRUE(Process().ServerProcess().ServerObjects.empty());
  EXPECT_FALSE(Process().Database().outbox);
}

// Two process objects in a row, as two tests (or two runs of a program's main) in one binary: the
// second sees nothing the first held.
TEST_F(VistrandProcessTest, TwoProcessObjectsInARowShareNothing) {
  const QString progId = QStringLiteral("Vistrand.TestOnly");
  const QDateTime fixed(QDate(2027, 1, 2), QTime(8, 15));
  SharedTimer outlivingEntry(60'000);  // an entry the first process object's tick served to its end
  {
    VistrandProcess first;
    outlivingEntry.start();
    ASSERT_TRUE(outlivingEntry.isActive());
    SharedResponseTick();
    EXPECT_TRUE(ExistingResponseTick());
    LeaseRenewalRound::For(7);
    StandbyLookRound::Process();
    ComponentFactory::Register(progId, [] { return ComObjectPtr{}; });
    SetLocalClock([fixed] { return fixed; });
    SetMonotonicClock([] { return qint64{1234}; });
    Switches().DebugFlags = 12345;
    G_blnDisplayForm() = true;
    GrowFrmMain(4);
    UDTDVREvent().EventID = 10322;
    ServerProcess().g_DVRCurrent = 7;
    ServerProcess().sReply = QStringLiteral("left over");
    TimeZones().indexToTimeZone = 5;
    WatchedDvrs().DvrStarted(QStringLiteral("dvr-1"), QStringLiteral("Lobby"), QStringLiteral("127.0.0.1"));
    Watch().HostEventSent(10322);
    Host().oExt = host;
    ASSERT_EQ(&Process(), &first);
  }
  EXPECT_FALSE(outlivingEntry.isActive()) << "the tick outlived its process object";
  outlivingEntry.stop();
  VistrandProcess second;
  EXPECT_EQ(SharedTick::For(60'000)->Entries(), 0U);
  EXPECT_FALSE(ExistingResponseTick());
  EXPECT_FALSE(ExistingProcessTicks()->Existing<LeaseRenewalRound>(7));
  EXPECT_FALSE(StandbyLookRound::Existing());
  EXPECT_FALSE(ComponentFactory::IsRegistered(progId));
  EXPECT_NE(CurrentLocalTime(), fixed);
  EXPECT_NE(MonotonicMilliseconds(), 1234);
  EXPECT_EQ(Switches().DebugFlags, LogSwitches{}.DebugFlags);
  EXPECT_FALSE(G_blnDisplayForm());
  EXPECT_TRUE(frmMain().empty());
  EXPECT_EQ(UDTDVREvent().EventID, DvrEventRecord{}.EventID);
  EXPECT_EQ(ServerProcess().g_DVRCurrent, 0);
  EXPECT_TRUE(ServerProcess().sReply.isEmpty());
  EXPECT_EQ(TimeZones().indexToTimeZone, 0);
  EXPECT_TRUE(WatchedDvrs().Dvrs().empty());
  EXPECT_TRUE(Watch().HostEvents().empty());
  EXPECT_FALSE(Host().oExt);
}

}  // namespace
}  // namespace vistrand::test
