/*
 * Checks how generated alarms pass through their queue. A request is accepted or refused, a queue
 * tick starts it with a TriggerStart and an event for the clients, and the duration timer ends it
 * with a TriggerStop that frees the queue for the next. The tests call Tick and DurationElapses
 * themselves instead of waiting for the timers. What was sent is read from the recording window,
 * stored rows through AlarmRows and refusals from the main log. The row tests run on SQLite and
 * PostgreSQL, the queue tests on SQLite alone.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "alarms/AlarmRowReader.h"
#include "alarms/GenerateAlarmFixture.h"
#include "eventloop/SharedTick.h"
#include "foundation/Clock.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/HostDatabaseWorkers.h"
#include "hostdb/outbox/OutboxJournal.h"

namespace vistrand::test {
namespace {

// ---------------------------------------------------------------- on both backends

class GeneratedAlarmRowTest : public GenerateAlarmFixture,
                              public ::testing::WithParamInterface<DatabaseKind> {
 protected:
  // A skip or fatal failure during SetUp keeps GoogleTest from running the test body, so the tests
  // need not check that the database is open.
  void SetUp() override {
    GenerateAlarmFixture::SetUp();
    OpenDatabase(GetParam());
  }
};

// Cameras count from 0 and trigger channels from 1, so camera 4 gives TriggerStart(5) and an
// address ending in 005. The named operator makes it event 10317. Ten seconds give an interval of
// 10000 ms and a row from 14:15:50 to 14:16:00.
TEST_P(GeneratedAlarmRowTest, AnAlarmTriggersTheDvrTellsTheClientsAndIsStored) {
  ASSERT_TRUE(queue->QueueGenerateAlarmCommand(3, 4, 10, QStringLiteral("Lobby door"), QStringLiteral("Ann"),
                                               QStringLiteral("WS-7"), QStringLiteral("v1"),
                                               QStringLiteral("v2")));
  EXPECT_TRUE(window.requests.isEmpty()) << "queued only: the timer starts it";
  Tick();
  ASSERT_EQ(window.requests, QStringList{TriggerStart(5)});
  EXPECT_TRUE(queue->AlarmRunning());
  EXPECT_EQ(queue->TimerAlarmDuration.interval(), 10000);

  ASSERT_EQ(window.events.size(), 1u);
  const DvrEventRecord& event = window.events[0];
  EXPECT_EQ(event.EventID, 10317);
  EXPECT_EQ(event.DataTime, QStringLiteral("2009/12/31 14:15:50"));
  EXPECT_EQ(event.Address, QStringLiteral("A1002003004005005"));
  EXPECT_EQ(event.DVRName, QStringLiteral("Lobby"));
  EXPECT_EQ(event.DVRIP, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(event.Text, QStringLiteral("Lobby door"));
  EXPECT_EQ(event.Duration, QStringLiteral("10"));
  EXPECT_EQ(event.UserName, QStringLiteral("Ann"));
  EXPECT_EQ(event.WorkstationName, QStringLiteral("WS-7"));
  EXPECT_EQ(AlarmRows(1),
            QStringList{QStringLiteral("Lobby door|2009-12-31 14:15:50|2009-12-31 14:16:00|Gen. Alarm|0")});

  // The elapsed duration alone frees the queue: no answer to the TriggerStop is reported here, yet
  // the queue is ready at once.
  DurationElapses();
  EXPECT_EQ(window.requests.last(), TriggerStop(5));
  EXPECT_TRUE(queue->blnGenerateAlarmReady);
  EXPECT_FALSE(queue->AlarmRunning());
}

// The clock stands still, so both alarms make the same row with the same camera name, start and
// end. The clients get two events, the database keeps one row, and the duplicate must not show up
// as a database error.
TEST_P(GeneratedAlarmRowTest, TheSameAlarmStoredTwiceIsNoError) {
  ASSERT_TRUE(Queue(0, 5));
  ASSERT_TRUE(Queue(0, 5));
  Tick();
  DurationElapses();
  Tick();
  EXPECT_EQ(window.events.size(), 2u);
  EXPECT_EQ(AlarmRows(1).size(), 1);
  EXPECT_TRUE(MainLogLinesWith(QStringLiteral("Database access error 8")).isEmpty());
}

TEST_P(GeneratedAlarmRowTest, ARowTheHostRefusesBecomesADeadLetterAndTheAlarmStillRuns) {
  ASSERT_TRUE(Queue(0, 5, QString(70, u'x')));  // longer than the camera name column
  Tick();
  EXPECT_EQ(window.requests, QStringList{TriggerStart(1)});
  EXPECT_EQ(window.events.size(), 1u);
  // This call comes before the dead-letter checks because it waits for the outbox; before that the
  // host may not have refused the row yet.
  EXPECT_TRUE(AlarmRows(1).isEmpty());
  EXPECT_EQ(MainLogLinesWith(QStringLiteral("set aside as dead letter")).size(), 1);
  EXPECT_EQ(OutboxJournal(OutboxJournal::DefaultPath()).DeadLetters().size(), 1u);
  EXPECT_TRUE(MainLogLinesWith(QStringLiteral("Database access error 8")).isEmpty())
      << "the row was made durable: the operator is not asked";
  DurationElapses();
  EXPECT_EQ(window.requests.last(), TriggerStop(1));
}

TEST_P(GeneratedAlarmRowTest, ARowTheJournalCannotTakeIsHeldUntilItCan) {
  // The running outbox has to go before its journal files are removed. All three SQLite files must
  // be gone, or the folder of the same name could not be made in their place.
  Database().outbox.reset();
  for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(OutboxJournal::DefaultPath() + suffix);
  ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("AlarmOutbox.db")));  // no journal file can be made here
  // Makes a new outbox on the same database, which now meets the blocked journal path.
  StartHostDatabaseWorkers(scratch->connectionString());
  ASSERT_TRUE(Queue(0, 5));
  Tick();
  EXPECT_EQ(window.requests, QStringList{TriggerStart(1)});
  EXPECT_EQ(window.events.size(), 1u);
  EXPECT_EQ(Database().outbox->RowsHeld(), 1u);
  EXPECT_TRUE(MainLogLinesWith(QStringLiteral("Database access error 8")).isEmpty()) << "nothing is given up";
  EXPECT_EQ(
      MainLogLinesWith(OutboxJournal::DefaultPath()).filter(QStringLiteral("cannot take alarm rows")).size(),
      1);
  ASSERT_TRUE(QDir(folder()).rmdir(QStringLiteral("AlarmOutbox.db")));
  // Asks for the retry directly instead of waiting for one. The held row now goes into the
  // journal, which leaves none held, and from there to the database.
  Database().outbox->RetryHeldRows();
  EXPECT_EQ(Database().outbox->RowsHeld(), 0u);
  EXPECT_TRUE(Database().outbox->WaitUntilDelivered(std::chrono::seconds(10)));
  DurationElapses();
  EXPECT_EQ(window.requests.last(), TriggerStop(1));
}

// The name generator ends each test's name with its backend, so a failure shows which one it was.
INSTANTIATE_TEST_SUITE_P(Backends, GeneratedAlarmRowTest,
                         ::testing::Values(DatabaseKind::Sqlite, DatabaseKind::PostgreSql),
                         [](const auto& info) { return std::string(DatabaseKindName(info.param)); });

// ---------------------------------------------------------------- the queue

class GenerateAlarmQueueTest : public GenerateAlarmFixture {
 protected:
  void SetUp() override {
    GenerateAlarmFixture::SetUp();
    OpenDatabase(DatabaseKind::Sqlite);
  }
};

TEST_F(GenerateAlarmQueueTest, ChannelAddressAndEventNumberFollowTheRequest) {
  struct Case {
    std::int16_t camera;
    QString user;
    int channel;
    // Only the last three characters are compared, the channel in three digits: camera 11 is
    // channel 12 and gives 012. The 14 characters before the channel are checked on their own and
    // are the same in all cases.
    QString address;
    std::int32_t eventId;
  };
  const Case cases[] = {
      {0, {}, 1, QStringLiteral("A10020030040050001"), 10318},
      {11, QStringLiteral("Bob"), 12, QStringLiteral("A10020030040050012"), 10317},
      {31, {}, 32, QStringLiteral("A10020030040050032"), 10318},
  };
  for (const Case& c : cases) {
    window.requests.clear();
    window.events.clear();
    ASSERT_TRUE(Queue(c.camera, 3, QStringLiteral("Cam"), c.user));
    Tick();
    EXPECT_EQ(window.requests, QStringList{TriggerStart(c.channel)}) << c.camera;
    ASSERT_EQ(window.events.size(), 1u);
    EXPECT_EQ(window.events[0].Address.right(3), c.address.right(3));
    EXPECT_EQ(window.events[0].Address.left(14), QStringLiteral("A1002003004005"));
    EXPECT_EQ(window.events[0].EventID, c.eventId);
    // Ends this alarm, or the next case's request would only wait behind it.
    DurationElapses();
    EXPECT_EQ(window.requests.last(), TriggerStop(c.channel));
  }
}

TEST_F(GenerateAlarmQueueTest, TheNextAlarmWaitsUntilTheRunningOneIsStopped) {
  ASSERT_TRUE(Queue(1, 30));
  ASSERT_TRUE(Queue(2, 40));
  // Three ticks in a row, but only the first may start an alarm: the second request stays queued
  // while channel 2 is triggered.
  Tick();
  Tick();
  Tick();
  EXPECT_EQ(window.requests, QStringList{TriggerStart(2)});
  // Gives the second alarm a start time of its own, so that two separate rows are stored.
  now = now.addSecs(31);
  DurationElapses();
  EXPECT_EQ(window.requests, (QStringList{TriggerStart(2), TriggerStop(2)}));
  Tick();
  EXPECT_EQ(window.requests.last(), TriggerStart(3));
  EXPECT_EQ(queue->TimerAlarmDuration.interval(), 40000);
  DurationElapses();
  EXPECT_EQ(window.requests.last(), TriggerStop(3));
  EXPECT_EQ(AlarmRows(1).size(), 2);
}

TEST_F(GenerateAlarmQueueTest, LongAlarmsAreTimedInFull) {
  // 32767 is the largest duration the 16-bit field can hold. In milliseconds it is far beyond 16
  // bits, so the interval shows that the product is formed in a wider type. The row ends 9 hours,
  // 6 minutes and 7 seconds after 14:15:50, at 23:21:57.
  ASSERT_TRUE(Queue(0, 32767));
  Tick();
  EXPECT_EQ(queue->TimerAlarmDuration.interval(), 32767000);
  EXPECT_TRUE(queue->AlarmRunning());
  EXPECT_EQ(AlarmRows(1),
            QStringList{QStringLiteral("Lobby door|2009-12-31 14:15:50|2009-12-31 23:21:57|Gen. Alarm|0")});
}

TEST_F(GenerateAlarmQueueTest, RefusedRequestsQueueNothingAndAreLogged) {
  struct Case {
    std::int16_t duration;
    bool connected;
    const char* logged;
  };
  const Case cases[] = {
      {0, true, "the duration is not a positive number of seconds, the alarm is refused"},
      {-5, true, "the duration is not a positive number of seconds, the alarm is refused"},
      {10, false, "the DVR is not connected, the alarm is refused"},
  };
  // Each case has its own log line, with the client, camera and duration as they were asked for.
  // The ticks afterwards, with the DVR connected again, show that no refused request was kept.
  for (const Case& c : cases) {
    window.connected = c.connected;
    EXPECT_FALSE(Queue(2, c.duration)) << c.logged;
    EXPECT_EQ(MainLogLinesWith(QString::fromLatin1(c.logged) +
                               QStringLiteral(", iClient=1, iCamera=2, iDuration=") +
                               QString::number(c.duration) + u';')
                  .size(),
              1)
        << c.logged;
  }
  window.connected = true;
  Tick();
  EXPECT_EQ(queue->WaitingCount(), 0);
  EXPECT_TRUE(window.requests.isEmpty());
}

TEST_F(GenerateAlarmQueueTest, AFullQueueRefusesTheNewRequestAndKeepsTheWaitingOnes) {
  // The loop includes the size itself: 300 means slots 0 to 300, so 301 requests fit and the next
  // one is refused. The camera number wraps at 16.
  for (int i = 0; i <= GenerateAlarmQueue::iGenerateAlarmQueueSize; ++i) ASSERT_TRUE(Queue(i % 16, 1)) << i;
  EXPECT_FALSE(Queue(5, 1));
  EXPECT_EQ(MainLogLinesWith(
                QStringLiteral("the generate-alarm queue is full, 301 alarms wait, the alarm is refused"))
                .size(),
            1);
  Tick();
  EXPECT_EQ(window.requests, QStringList{TriggerStart(1)}) << "the oldest request runs first";
  EXPECT_TRUE(Queue(5, 1)) << "a slot is free again";
}

TEST_F(GenerateAlarmQueueTest, ARepeatedRefusalIsWrittenOnceAndSummedUpByTheQueueTimer) {
  // A clock of the test's own, so that a minute can pass without waiting. It captures a local
  // variable, which is why the fixture's TearDown puts the monotonic clock back.
  qint64 monotonicMs = 1'000'000;
  SetMonotonicClock([&] { return monotonicMs; });
  window.connected = false;
  constexpr int kRepeats = 25;
  for (int i = 0; i < kRepeats; ++i) EXPECT_FALSE(Queue(2, 10));
  const QString refusal =
      QStringLiteral("the DVR is not connected, the alarm is refused, iClient=1, iCamera=2, iDuration=10;");
  EXPECT_EQ(MainLogLinesWith(refusal).size(), 1);
  Tick();
  EXPECT_TRUE(MainLogLinesWith(QStringLiteral("more refusals like this")).isEmpty()) << "not before a minute";
  monotonicMs += 61'000;
  Tick();
  // Of the 25 refusals the first was written at once, so the summary counts the other 24.
  const QStringList summary = MainLogLinesWith(QString::number(kRepeats - 1) +
                                               QStringLiteral(" more refusals like this in the last minute"));
  ASSERT_EQ(summary.size(), 1) << mainLogLines().join(u'\n').toStdString();
  EXPECT_TRUE(summary[0].contains(refusal));
  EXPECT_FALSE(Queue(2, 10));
  // The two lines are the first refusal and the summary, which repeats its text. A third would
  // mean that the refusal just made was written out instead of being counted for the next summary.
  EXPECT_EQ(MainLogLinesWith(refusal).size(), 2) << "a flood that goes on is summed up once a minute";
}

// The connection is checked twice, when a request is queued and again when its turn comes. The
// second check must come before anything is sent, or clients and database would be told of an
// alarm that the DVR never recorded. The log shows camera 3 as channel 4.
TEST_F(GenerateAlarmQueueTest, AnAlarmWhoseTurnComesWhileTheDvrIsGoneIsDroppedNotReported) {
  ASSERT_TRUE(Queue(3, 10));
  window.connected = false;
  Tick();
  EXPECT_TRUE(window.requests.isEmpty());
  EXPECT_TRUE(window.events.empty());
  EXPECT_TRUE(AlarmRows(1).isEmpty());
  EXPECT_EQ(
      MainLogLinesWith(QStringLiteral("??? ERROR, the DVR is not connected, the queued alarm is dropped, "
                                      "UDTGenerateAlarm(0)=1, 4, 10, CameraName=Lobby door"))
          .size(),
      1);
  EXPECT_EQ(queue->WaitingCount(), 0);
  EXPECT_TRUE(queue->blnGenerateAlarmReady);
}

TEST_F(GenerateAlarmQueueTest, AResetStopsTheRunningTriggerAndDiscardsTheWaitingAlarms) {
  ASSERT_TRUE(Queue(6, 30));
  ASSERT_TRUE(Queue(7, 30));
  ASSERT_TRUE(Queue(8, 30));
  Tick();
  // One alarm runs and two wait. The reset sends the stop for channel 7 itself, since the duration
  // timer will not do so any more, and sets both queue positions back to 0.
  queue->ResetParameters();
  EXPECT_EQ(window.requests, (QStringList{TriggerStart(7), TriggerStop(7)}));
  EXPECT_FALSE(queue->AlarmRunning());
  EXPECT_TRUE(queue->blnGenerateAlarmReady);
  EXPECT_EQ(queue->iGenerateAlarmQueueIn, 0);
  EXPECT_EQ(queue->iGenerateAlarmQueueOut, 0);
  EXPECT_EQ(MainLogLinesWith(QStringLiteral("2 waiting generated alarms are discarded")).size(), 1);
  Tick();
  Tick();
  EXPECT_EQ(window.requests.size(), 2) << "nothing discarded runs later";
}

// The event fails after the DVR has taken the TriggerStart, so the DVR is recording. The alarm
// must count as running until its duration ends; otherwise the next would start on top of it and
// channel 1 would get no TriggerStop.
TEST_F(GenerateAlarmQueueTest, AFailureAfterTriggerStartKeepsTheDvrHeldUntilTheTriggerStops) {
  ASSERT_TRUE(Queue(0, 20));
  ASSERT_TRUE(Queue(1, 20));
  window.failEvents = true;
  Tick();
  EXPECT_EQ(MainLogLinesWith(
                QStringLiteral("??? Tarsen, frmDisplayTemplate, frmDisplayTemplate, GenerateAlarm-5-2-8101() "
                               "??? ERROR, Line: "))
                .size(),
            1);
  EXPECT_TRUE(queue->AlarmRunning());
  EXPECT_FALSE(queue->blnGenerateAlarmReady);
  Tick();
  EXPECT_EQ(window.requests, QStringList{TriggerStart(1)}) << "the DVR still records the first alarm";
  DurationElapses();
  window.failEvents = false;
  Tick();
  EXPECT_EQ(window.requests, (QStringList{TriggerStart(1), TriggerStop(1), TriggerStart(2)}));
}

// The counterpart of the test above: when the TriggerStart itself fails nothing is recording, so
// no duration is waited for, no event is sent and no row is stored.
TEST_F(GenerateAlarmQueueTest, AFailedTriggerStartFreesTheQueueAtOnce) {
  ASSERT_TRUE(Queue(0, 20));
  window.failRequests = true;
  Tick();
  EXPECT_FALSE(queue->AlarmRunning());
  EXPECT_TRUE(queue->blnGenerateAlarmReady);
  EXPECT_TRUE(window.events.empty());
  EXPECT_TRUE(AlarmRows(1).isEmpty());
}

TEST_F(GenerateAlarmQueueTest, AFailingTickDiscardsItsSlotAndTheQueueRunsOn) {
  queue->TimerGenerateAlarmQueue.start();
  ASSERT_TRUE(Queue(0, 5));
  ASSERT_TRUE(Queue(1, 5));
  // Makes the tick fail before anything is sent. The slot must be given up all the same, or each
  // later tick would fail on it again and the second request would never run.
  window.failConnectedQuery = true;
  Tick();
  EXPECT_TRUE(queue->TimerGenerateAlarmQueue.isActive());
  EXPECT_EQ(MainLogLinesWith(QStringLiteral("TimerGenerateAlarmQueue_Timer() ??? ERROR, Line: ")).size(), 1);
  EXPECT_EQ(MainLogLinesWith(
                QStringLiteral("??? ERROR, the failing slot is discarded, UDTGenerateAlarm(0)=1, 1, 5"))
                .size(),
            1);
  window.failConnectedQuery = false;
  Tick();
  EXPECT_EQ(window.requests, QStringList{TriggerStart(2)});
}

// A tick on an open window leaves the timer running; the first tick that finds the window closing
// stops it.
TEST_F(GenerateAlarmQueueTest, TheQueueTimerStopsOnceTheWindowCloses) {
  queue->TimerGenerateAlarmQueue.start();
  Tick();
  EXPECT_TRUE(queue->TimerGenerateAlarmQueue.isActive());
  window.closing = true;
  Tick();
  EXPECT_FALSE(queue->TimerGenerateAlarmQueue.isActive());
}

// Every second on every DVR, mostly empty: an empty queue rests off the shared tick, and a request
// (or a refusal, whose summary is the timer's) wakes it, so the tick's next beat still starts it.
TEST_F(GenerateAlarmQueueTest, AnEmptyQueueRestsOffTheTickAndARequestIsStartedAtItsNextBeat) {
  SharedTick& tick = *SharedTick::For(GenerateAlarmQueue::kQueueIntervalMs);
  queue->TimerGenerateAlarmQueue.start();
  // Counted after the start, so it includes this queue's own entry. A beat on the empty queue
  // takes that entry off, while the timer still reports itself as active.
  const std::size_t entries = tick.Entries();
  tick.Beat();
  EXPECT_TRUE(queue->TimerGenerateAlarmQueue.isActive());
  EXPECT_EQ(tick.Entries(), entries - 1);
  ASSERT_TRUE(Queue(0, 5));
  tick.Beat();
  EXPECT_EQ(window.requests, QStringList{TriggerStart(1)});
  DurationElapses();
  tick.Beat();  // empty again
  EXPECT_EQ(tick.Entries(), entries - 1);
  EXPECT_FALSE(queue->QueueGenerateAlarmCommand(0, 0, 0, {}, {}, {}, {}, {}));  // refused: zero length
  // The refused request waits for nothing, but the entry is back, because the timer has to write
  // the summary of refusals later.
  EXPECT_EQ(tick.Entries(), entries);
}

// The answer to the first TriggerStop comes while the second alarm is already running. It must not
// mark the queue as ready, or the next tick would start the third alarm over the second. Once the
// second has been stopped, an answer leaves the queue ready.
TEST_F(GenerateAlarmQueueTest, ALateTriggerStopAnswerDoesNotFreeTheDvrFromTheNextAlarm) {
  ASSERT_TRUE(Queue(0, 5));
  ASSERT_TRUE(Queue(1, 5));
  ASSERT_TRUE(Queue(2, 5));
  Tick();
  DurationElapses();
  Tick();  // the second alarm starts before the first TriggerStop's answer is read
  queue->TriggerStopAnswered();
  EXPECT_FALSE(queue->blnGenerateAlarmReady);
  Tick();
  EXPECT_EQ(window.requests.last(), TriggerStart(2));
  DurationElapses();
  queue->TriggerStopAnswered();
  EXPECT_TRUE(queue->blnGenerateAlarmReady);
}

}  // namespace
}  // namespace vistrand::test
