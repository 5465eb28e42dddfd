/*
 * Checks that alarm list requests leave their queue one at a time and in order of arrival, through
 * growth, refusals, failed grants and clients that go away. The tests queue requests and call the
 * timer's handler themselves, so none of them waits for a real tick. RecordingAlarmListWindow
 * plays the holder of the DVR: it records the grants and holds the queue back until Release. Begin
 * gives the requests distinct begin times, by which the tests check the order.
 */
#include "alarms/AlarmListQueue.h"

#include <gtest/gtest.h>

#include "alarms/QtPrinters.h"
#include "alarms/RecordingAlarmListWindow.h"
#include "foundation/LogSwitches.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand::test {
namespace {

class AlarmListQueueTest : public ProgramFolderFixture {
 protected:
  void SetUp() override {
    ProgramFolderFixture::SetUp();
    Switches().DebugFlags = kDebugFlagAllLevels;
  }
  static QString Begin(int n) {
    // The minute wraps at 60, so the number after '#' keeps the texts apart: 1 gives "2024/03/01
    // 10:01:00#1" and 61 gives "2024/03/01 10:01:00#61".
    return QStringLiteral("2024/03/01 10:%1:00").arg(n % 60, 2, 10, QChar(u'0')) + u'#' + QString::number(n);
  }
  bool Queue(int n, std::int16_t client = 4) {
    return queue.QueueAlarmListCommand(client, Begin(n), QStringLiteral("2024/03/01 11:00:00"),
                                       QStringLiteral("list.csv"), QStringLiteral("3"));
  }
  // Hands on every waiting request, each holder done before the next tick.
  void DrainAll() {
    // The tick limit ends the loop when a queue never empties, so the test fails on its
    // expectations instead of hanging. It lies well above the 1601 requests that the largest test
    // leaves waiting.
    for (int tick = 0; tick < 5000 && queue.WaitingCount() > 0; ++tick) {
      queue.TimerAlarmListQueue_Timer();
      window.Release();
    }
  }
  QStringList Begins(int from, int to) const {
    QStringList times;
    for (int n = from; n <= to; ++n) times << Begin(n);
    return times;
  }

  RecordingAlarmListWindow window;
  // Declared after the window it is built on: members are destroyed in reverse order, so the queue
  // goes first.
  AlarmListQueue queue{window};
};

TEST_F(AlarmListQueueTest, OneRequestIsHandedOnPerReleaseOldestFirst) {
  ASSERT_TRUE(queue.QueueAlarmListCommand(4, Begin(1), QStringLiteral("end"), QStringLiteral("a.csv"),
                                          QStringLiteral("1,2")));
  ASSERT_TRUE(Queue(2, 5));
  queue.TimerAlarmListQueue_Timer();
  ASSERT_EQ(window.grants.size(), 1u);
  const auto& first = window.grants[0];
  EXPECT_EQ(first.iIndex, 0);
  EXPECT_EQ(first.request.Client, 4);
  EXPECT_EQ(first.request.Camera, QStringLiteral("1,2"));
  EXPECT_EQ(first.request.EndTime, QStringLiteral("end"));
  EXPECT_EQ(first.request.Filename, QStringLiteral("a.csv"));
  // Handing a request on empties its slot's begin time, while the grant keeps its own copy of the
  // request.
  EXPECT_TRUE(queue.UDTAlarmList[0].BeginTime.isEmpty());
  EXPECT_TRUE(MainLogHas(QStringLiteral("Tarsen, frmDisplayTemplate, TimerAlarmListQueue_Timer(2-3-8101) "
                                        "Execute GetAlarmList(0), Camera=1,2, BeginTime=") +
                         Begin(1) + u';'));

  for (int tick = 0; tick < 3; ++tick) queue.TimerAlarmListQueue_Timer();
  EXPECT_EQ(window.grants.size(), 1u) << "the DVR is held";
  window.Release();
  queue.TimerAlarmListQueue_Timer();
  ASSERT_EQ(window.grants.size(), 2u);
  EXPECT_EQ(window.grants[1].iIndex, 1);
  EXPECT_EQ(window.grants[1].request.Client, 5);
}

TEST_F(AlarmListQueueTest, The102ndWaitingRequestDoublesTheQueueAndNoneIsLost) {
  // A size of 100 means slots 0 to 100, which hold 101 requests. The 102nd finds no free slot and
  // doubles the size to 200, which makes 201 slots.
  for (int n = 1; n <= 102; ++n) ASSERT_TRUE(Queue(n));
  EXPECT_EQ(queue.iAlarmListQueueSize, 200);
  EXPECT_EQ(queue.UDTAlarmList.size(), 201u);
  EXPECT_TRUE(
      MainLogHas(QStringLiteral("\tTarsen, frmDisplayTemplate, QueueAlarmListCommand(2-3-8101) ??? "
                                "ATTENTION The size of \"iAlarmListQueueSize=100\" is double")));
  DrainAll();
  EXPECT_EQ(window.GrantedBeginTimes(), Begins(1, 102));
}

TEST_F(AlarmListQueueTest, GrowingWithTheReaderInTheMiddleKeepsTheOrder) {
  // Forty handed on, then the ring filled right round: the newest sit below the reader.
  for (int n = 1; n <= 40; ++n) ASSERT_TRUE(Queue(n));
  DrainAll();
  window.grants.clear();
  // The first forty leave the reader at slot 40. Requests 41 to 101 then fill slots 40 to 100, and
  // 102 to 141 wrap round into slots 0 to 39. Request 142 forces the growth, which must put the
  // wrapped part behind the rest, or 102 would come out before 41.
  for (int n = 41; n <= 142; ++n) ASSERT_TRUE(Queue(n));
  EXPECT_EQ(queue.iAlarmListQueueSize, 200);
  ASSERT_TRUE(Queue(143));
  DrainAll();
  EXPECT_EQ(window.GrantedBeginTimes(), Begins(41, 143));
  EXPECT_EQ(queue.WaitingCount(), 0);
}

TEST_F(AlarmListQueueTest, PastItsLimitTheQueueRefusesAndKeepsWhatWaits) {
  // The size doubles from 100 through 200, 400 and 800 to the limit of 1600, and one slot more
  // than the size can wait: 1601 requests.
  const int capacity = AlarmListQueue::kSizeLimit + 1;
  for (int n = 1; n <= capacity; ++n) ASSERT_TRUE(Queue(n)) << n;
  EXPECT_EQ(queue.iAlarmListQueueSize, AlarmListQueue::kSizeLimit);
  EXPECT_FALSE(Queue(capacity + 1));
  EXPECT_TRUE(
      MainLogHas(QStringLiteral("QueueAlarmListCommand(2-3-8101) ??? ERROR, request refused, the queue "
                                "is full at its limit, iAlarmListQueueSize=1600, iClient=4")));
  EXPECT_EQ(queue.WaitingCount(), capacity);
  queue.TimerAlarmListQueue_Timer();
  window.Release();
  EXPECT_TRUE(Queue(capacity + 2)) << "a slot came free";
  DrainAll();
  // One grant before the freed slot was filled again and 1601 after it make 1602. The refused
  // request 1602 is not among them, so the last one granted is 1603.
  ASSERT_EQ(window.grants.size(), static_cast<std::size_t>(capacity + 1));
  EXPECT_EQ(window.grants.front().request.BeginTime, Begin(1));
  EXPECT_EQ(window.grants.back().request.BeginTime, Begin(capacity + 2));
}

TEST_F(AlarmListQueueTest, ARequestWithoutBeginTimeIsRefusedAndCannotStopTheQueue) {
  // A slot already handed on has an empty begin time as well, so by that field such a request
  // could not be told from a free slot.
  EXPECT_FALSE(queue.QueueAlarmListCommand(4, QString(), QStringLiteral("end"), QStringLiteral("a.csv"),
                                           QStringLiteral("3")));
  EXPECT_TRUE(
      MainLogHas(QStringLiteral("QueueAlarmListCommand(2-3-8101) ??? ERROR, request refused, the "
                                "begin time is empty, iClient=4, sCamera=3, BeginTime=, EndTime=end;")));
  ASSERT_TRUE(Queue(1));
  queue.TimerAlarmListQueue_Timer();
  EXPECT_EQ(window.GrantedBeginTimes(), QStringList{Begin(1)});
}

TEST_F(AlarmListQueueTest, TimesThatAreNotTimesArePassedOnUnchanged) {
  // The queue checks only that a begin time is there. Text that is no date, an escape character or
  // a relative path must reach the window as it came, and must not hold up the request behind it.
  ASSERT_TRUE(queue.QueueAlarmListCommand(4, QStringLiteral("yesterday"), QStringLiteral("\x1b[0m"),
                                          QStringLiteral("../x"), QStringLiteral("all")));
  ASSERT_TRUE(Queue(2));
  DrainAll();
  ASSERT_EQ(window.grants.size(), 2u);
  EXPECT_EQ(window.grants[0].request.BeginTime, QStringLiteral("yesterday"));
  EXPECT_EQ(window.grants[0].request.EndTime, QStringLiteral("\x1b[0m"));
  EXPECT_EQ(window.grants[1].request.BeginTime, Begin(2));
}

TEST_F(AlarmListQueueTest, AFailingGrantCostsItsRequestOnlyAndTheTimerRunsOn) {
  ASSERT_TRUE(Queue(1));
  ASSERT_TRUE(Queue(2));
  // Started only so that the test can see that a failing tick leaves it running; the ticks
  // themselves are still called by hand.
  queue.TimerAlarmListQueue.start();
  window.failGrants = true;
  queue.TimerAlarmListQueue_Timer();
  EXPECT_TRUE(queue.TimerAlarmListQueue.isActive());
  EXPECT_TRUE(
      MainLogHas(QStringLiteral("??? Tarsen, frmDisplayTemplate, TimerAlarmListQueue_Timer() ??? ERROR, "
                                "Line: ")));
  EXPECT_TRUE(
      MainLogHas(QStringLiteral("TimerAlarmListQueue_Timer(2-3-8101) ??? ERROR, the grant failed, request "
                                "discarded, Index=0, Client=4, Camera=3, BeginTime=") +
                 Begin(1)));
  window.failGrants = false;
  // No Release comes before this tick: a grant that failed holds nothing, so the second request
  // must go out at once.
  queue.TimerAlarmListQueue_Timer();
  EXPECT_EQ(window.GrantedBeginTimes(), QStringList{Begin(2)});
  queue.TimerAlarmListQueue.stop();
}

// The handler must leave the timer as it found it, so a tick called by hand does not set an idle
// timer going.
TEST_F(AlarmListQueueTest, ATimerThatWasNotRunningIsNotStartedByAHandOn) {
  ASSERT_TRUE(Queue(1));
  queue.TimerAlarmListQueue_Timer();
  EXPECT_FALSE(queue.TimerAlarmListQueue.isActive());
  EXPECT_EQ(queue.TimerAlarmListQueue.interval(), 1000);
}

TEST_F(AlarmListQueueTest, TheRequestsOfAClientThatWentAwayAreTakenOffWithoutAGrant) {
  ASSERT_TRUE(Queue(1, 4));
  ASSERT_TRUE(Queue(2, 5));
  ASSERT_TRUE(Queue(3, 4));
  // Counts the two requests of client 4, in slots 0 and 2. The next tick passes over slot 0 and
  // grants slot 1 within the same call.
  EXPECT_EQ(queue.WithdrawClient(4), 2);
  queue.TimerAlarmListQueue_Timer();
  ASSERT_EQ(window.grants.size(), 1u) << "passed over in the same look";
  EXPECT_EQ(window.grants[0].iIndex, 1);
  EXPECT_EQ(window.grants[0].request.Client, 5);
  window.Release();
  // Only the withdrawn slot 2 is left: this tick takes it off without a grant, and the queue is
  // empty.
  queue.TimerAlarmListQueue_Timer();
  EXPECT_EQ(window.grants.size(), 1u);
  EXPECT_EQ(queue.WaitingCount(), 0);
  EXPECT_TRUE(
      MainLogHas(QStringLiteral("TimerAlarmListQueue_Timer(2-3-8101) the client went away, request taken "
                                "off, Index=0, Client=4")));
}

}  // namespace
}  // namespace vistrand::test
