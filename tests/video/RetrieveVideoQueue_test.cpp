/*
 * Checks the queue that hands the DVR to one waiting client at a time. A request goes in through
 * QueueRetrieveVideoCommand, and a timer tick either deals with the next one or, while the DVR is
 * held, counts the hold down. The window here is a recorder: a grant sets its free flag to false,
 * and a test sets it back to true to say that the holder is done. Slots, indexes and counter are
 * read directly, refusals and discarded requests by their log lines.
 */
#include "video/RetrieveVideoQueue.h"

#include <gtest/gtest.h>

#include "alarms/QtPrinters.h"
#include "foundation/LogSwitches.h"
#include "support/ProgramFolderFixture.h"
#include "video/RecordingRetrieveVideoWindow.h"

namespace vistrand::test {
namespace {

class RetrieveVideoQueueTest : public ProgramFolderFixture {
 protected:
  void SetUp() override {
    ProgramFolderFixture::SetUp();
    Switches().DebugFlags = kDebugFlagAllLevels;
  }
  // The number after # makes each request recognisable, so a list of begin times shows which
  // requests were granted and in what order.
  static QString Begin(int n) { return QStringLiteral("2024/03/01 10:00:00#") + QString::number(n); }
  bool Queue(int n, std::int16_t type = 33, std::int16_t client = 4) {
    return queue.QueueRetrieveVideoCommand(client, type, 7, Begin(n), QStringLiteral("2024/03/01 10:05:00"),
                                           QStringLiteral("clip.avi"));
  }
  // Calls the timer's handler directly, so a test need not wait for the 2000 ms interval.
  void Tick() { queue.TimerRetrieveVideoQueue_Timer(); }
  // Hands on every waiting request, each holder done before the next tick.
  void DrainAll() {
    // The limit ends the loop if the waiting count does not reach 0.
    for (int tick = 0; tick < 2000 && queue.WaitingCount() > 0; ++tick) {
      Tick();
      window.free = true;
    }
  }
  QStringList Begins(int from, int to) const {
    QStringList times;
    for (int n = from; n <= to; ++n) times << Begin(n);
    return times;
  }

  RecordingRetrieveVideoWindow window;
  // Works on window, which is declared first and so outlives it.
  RetrieveVideoQueue queue{window};
};

TEST_F(RetrieveVideoQueueTest, TheTypeChoosesTheGrantAndAnUnknownTypeIsTakenOffWithoutOne) {
  ASSERT_TRUE(Queue(1, 33, 4));
  ASSERT_TRUE(Queue(2, 12, 5));
  ASSERT_TRUE(Queue(3, 50, 6));
  EXPECT_TRUE(
      MainLogHas(QStringLiteral(" Tarsen, frmDisplayTemplate, frmDisplayTemplate, "
                                "QueueRetrieveVideoCommand(2-3-8101), iClient=6, iType=50, lCamera=7, "
                                "BeginTime=") +
                 Begin(3) + QStringLiteral(", EndTime=2024/03/01 10:05:00, sFilename=clip.avi;")));

  Tick();
  ASSERT_EQ(window.grants.size(), 1u);
  EXPECT_EQ(window.grants[0].reply, 45);
  EXPECT_EQ(window.grants[0].iIndex, 0);
  EXPECT_EQ(window.grants[0].request.Client, 4);
  EXPECT_EQ(window.grants[0].request.lCamera, 7);
  EXPECT_EQ(window.grants[0].request.Filename, QStringLiteral("clip.avi"));
  // A slot is cleared once its request is handed on; the recorder can still show the values
  // because it keeps its own copy.
  const RetrieveVideoSlot& used = queue.UDTRetrieveVideo[0];
  EXPECT_EQ(used.Type, 0);
  EXPECT_EQ(used.lCamera, -1);
  EXPECT_TRUE(used.BeginTime.isEmpty());

  window.free = true;
  // The unknown type uses up this tick: request 3 waits for the next one, although the DVR is
  // free.
  Tick();
  EXPECT_EQ(window.grants.size(), 1u);
  EXPECT_TRUE(window.free) << "no grant, the DVR stays free";
  EXPECT_EQ(queue.iVideoQueueIndexOut, 2);
  EXPECT_TRUE(
      MainLogHas(QStringLiteral("TimerRetrieveVideoQueue_Timer(2-3-8101) unknown type, request taken off, "
                                "Index=1, Type=12, Client=5")));
  Tick();
  ASSERT_EQ(window.grants.size(), 2u);
  EXPECT_EQ(window.grants[1].reply, 51);
  EXPECT_EQ(window.grants[1].request.Client, 6);
}

// The granting tick leaves the counter at 150, and each tick that finds the DVR held takes one
// off. At one tick every 2000 ms, 150 checks let a forgotten hold last about five minutes.
TEST_F(RetrieveVideoQueueTest, AHoldNobodyEndsIsReleasedAfter150ChecksAndTheNextIsHandedOnAtOnce) {
  ASSERT_TRUE(Queue(1));
  ASSERT_TRUE(Queue(2));
  Tick();
  ASSERT_EQ(window.grants.size(), 1u);
  EXPECT_EQ(queue.iCounterVideoRequestGranted, 150);
  Tick();
  EXPECT_TRUE(
      MainLogHas(QStringLiteral(" Tarsen, frmDisplayTemplate, frmDisplayTemplate, "
                                "TimerRetrieveVideoQueue_Timer(2-3-8101) @@@, blnVideoRequestGranted=False, "
                                "iCounterVideoRequestGranted=149, UDTRetrieveVideo(1).BeginTime=") +
                 Begin(2) + QStringLiteral(", Type=33;")));
  // Checks 2 to 149 bring the counter from 149 down to 1.
  for (int check = 2; check < 150; ++check) Tick();
  EXPECT_FALSE(window.free) << "149 checks: still held";
  EXPECT_EQ(queue.iCounterVideoRequestGranted, 1);
  Tick();
  EXPECT_TRUE(window.free) << "the 150th check releases the DVR";
  EXPECT_EQ(queue.iCounterVideoRequestGranted, 150);
  EXPECT_EQ(window.grants.size(), 1u);
  // The releasing tick grants nothing itself; request 2 goes out with this one.
  Tick();
  EXPECT_EQ(window.GrantedBeginTimes(), Begins(1, 2));
}

TEST_F(RetrieveVideoQueueTest, AFullQueueRefusesTheNewRequestAndKeepsEveryWaitingOne) {
  // The size 300 is the highest slot number, so slots 0 to 300 take 301 requests. The write index
  // has then come round to 0, where request 1 still waits, and request 302 must not overwrite it.
  for (int n = 1; n <= 301; ++n) ASSERT_TRUE(Queue(n)) << n;
  EXPECT_FALSE(Queue(302));
  EXPECT_TRUE(
      MainLogHas(QStringLiteral("\tTarsen, frmDisplayTemplate, frmDisplayTemplate, "
                                "QueueRetrieveVideoCommand(2-3-8101) ??? ERROR, OVERFLOW, "
                                "iVideoQueueIndex=0, iVideoQueueSize=300")));
  DrainAll();
  EXPECT_EQ(window.GrantedBeginTimes(), Begins(1, 301));
}

TEST_F(RetrieveVideoQueueTest, ARequestWithoutBeginTimeIsRefusedAndCannotStopTheQueue) {
  EXPECT_FALSE(
      queue.QueueRetrieveVideoCommand(4, 33, 7, QString(), QStringLiteral("end"), QStringLiteral("a")));
  EXPECT_TRUE(
      MainLogHas(QStringLiteral("QueueRetrieveVideoCommand(2-3-8101) ??? ERROR, request refused, the "
                                "begin time is empty, iClient=4, iType=33, lCamera=7, BeginTime=, ")));
  // The refused request took no slot, so the write index has not moved.
  EXPECT_EQ(queue.iVideoQueueIndex, 0);
  ASSERT_TRUE(Queue(1));
  Tick();
  EXPECT_EQ(window.GrantedBeginTimes(), QStringList{Begin(1)});
}

TEST_F(RetrieveVideoQueueTest, AFailingGrantCostsItsRequestOnlyAndTheTimerRunsOn) {
  ASSERT_TRUE(Queue(1));
  ASSERT_TRUE(Queue(2));
  queue.TimerRetrieveVideoQueue.start();
  // The recorder raises before it stores the grant or takes the DVR, so the DVR stays free and the
  // next tick can serve request 2.
  window.failGrants = true;
  Tick();
  EXPECT_TRUE(queue.TimerRetrieveVideoQueue.isActive());
  EXPECT_TRUE(
      MainLogHas(QStringLiteral("??? Tarsen, frmDisplayTemplate, frmDisplayTemplate, "
                                "TimerRetrieveVideoQueue_Timer-2-3-8101() ??? ERROR, Line: ")));
  EXPECT_TRUE(
      MainLogHas(QStringLiteral("TimerRetrieveVideoQueue_Timer(2-3-8101) ??? ERROR, the grant failed, "
                                "request discarded, Index=0, Type=33, Client=4, lCamera=7, BeginTime=") +
                 Begin(1)));
  window.failGrants = false;
  Tick();
  EXPECT_EQ(window.GrantedBeginTimes(), QStringList{Begin(2)});
  queue.TimerRetrieveVideoQueue.stop();
}

TEST_F(RetrieveVideoQueueTest, TheTimerRunsOnOnlyInAServerWindowThatIsNotClosing) {
  struct Case {
    bool armed, serverWindow, closing, runsOn;
  };
  // The last case begins with the timer stopped: a tick keeps a running timer going but does not
  // start one.
  for (const Case& c : {Case{true, true, false, true}, Case{true, false, false, false},
                        Case{true, true, true, false}, Case{false, true, false, false}}) {
    window.serverWindow = c.serverWindow;
    window.closing = c.closing;
    if (c.armed) queue.TimerRetrieveVideoQueue.start();
    Tick();
    EXPECT_EQ(queue.TimerRetrieveVideoQueue.isActive(), c.runsOn) << c.armed << c.serverWindow << c.closing;
    queue.TimerRetrieveVideoQueue.stop();
  }
  EXPECT_EQ(queue.TimerRetrieveVideoQueue.interval(), 2000);
}

TEST_F(RetrieveVideoQueueTest, AResetStartsTheReaderAtSlot0WithTheWaitingRequestsInOrder) {
  for (int n = 1; n <= 3; ++n) ASSERT_TRUE(Queue(n));
  DrainAll();
  for (int n = 4; n <= 7; ++n) ASSERT_TRUE(Queue(n));
  Tick();  // 4 is granted and holds the DVR
  Tick();
  ASSERT_EQ(queue.iCounterVideoRequestGranted, 149);
  // Requests 5, 6 and 7 wait in slots 4 to 6 here. The reset moves them to slots 0 to 2, so the
  // reader starts at 0 and request 8 goes into slot 3.
  queue.ResetParameters();
  window.free = true;
  EXPECT_EQ(queue.iCounterVideoRequestGranted, 150);
  EXPECT_EQ(queue.iVideoQueueIndexOut, 0);
  EXPECT_EQ(queue.iVideoQueueIndex, 3);
  ASSERT_TRUE(Queue(8));
  DrainAll();
  EXPECT_EQ(window.GrantedBeginTimes(), Begins(1, 8));
}

TEST_F(RetrieveVideoQueueTest, TheRequestsOfAClientThatWentAwayAreTakenOffWithoutAGrant) {
  ASSERT_TRUE(Queue(1, 50, 4));
  ASSERT_TRUE(Queue(2, 33, 5));
  ASSERT_TRUE(Queue(3, 33, 4));
  // The withdrawn requests in slots 0 and 2 stay in the queue until the timer reaches them. Unlike
  // an unknown type, they do not use up the tick, so slot 1 is granted at once.
  EXPECT_EQ(queue.WithdrawClient(4), 2);
  Tick();
  ASSERT_EQ(window.grants.size(), 1u) << "passed over in the same look";
  EXPECT_EQ(window.grants[0].iIndex, 1);
  EXPECT_EQ(window.grants[0].request.Client, 5);
  window.free = true;
  Tick();
  EXPECT_EQ(window.grants.size(), 1u);
  EXPECT_EQ(queue.WaitingCount(), 0);
  EXPECT_TRUE(
      MainLogHas(QStringLiteral("TimerRetrieveVideoQueue_Timer(2-3-8101) the client went away, request "
                                "taken off, Index=0, Type=50, Client=4")));
}

}  // namespace
}  // namespace vistrand::test
