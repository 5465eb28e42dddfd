/*
 * Sends generated alarms and a test DVR's reports through the whole server and checks the three
 * places they come out: requests to the DVR, events to the clients and rows in the database. The
 * tests set the time themselves through now, and call QueueTick and DurationElapses to move
 * generated alarms along. Reports from the DVR pass through the window's response queue, which
 * some tests hold back to see what becomes of waiting reports. A generated alarm is stored when it
 * starts, a DVR alarm when it ends.
 */
#include <gtest/gtest.h>

#include "alarms/AlarmRowReader.h"
#include "client/EventWait.h"
#include "components/dvrcontrol/TarsenApi.h"
#include "dvr/ResponseTick.h"
#include "foundation/Clock.h"
#include "hostdb/DatabaseAdministration.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/outbox/AlarmOutbox.h"
#include "server/WorkstationDvrFixture.h"

namespace vistrand::test {
namespace {

using ws::WaitUntil;

// Generated alarms and the DVR's own alarms and video losses, from end to end, on both backends.
class AlarmFlowTest : public WorkstationDvrFixture, public ::testing::WithParamInterface<DatabaseKind> {
 protected:
  // GetParam is static in gtest, so it can be read here although the parameter base is constructed
  // later.
  AlarmFlowTest() : WorkstationDvrFixture(GetParam()) {}
  // The event record's fields after its code: EventID, DataTime, Address, DVRName, DVRIP, Text, Duration, ...
  QStringList NextEvent() {
    // If no event comes, the empty list makes the caller's comparison fail, and first() is not
    // called on an empty list. An index into the result is one lower than in the full record, as
    // the code is cut off.
    if (!WaitForEvents(1)) return {};
    return EventFields(TakeEvents().first()).mid(1);
  }
  // Holds the window's tick, then has the DVR set and, 5 s later, reset inputs 1 to inputs: the
  // reports wait in the ring, as they do behind a burst.
  void HoldReportsInTheRing(int inputs) {
    // The queue must be empty before the timer stops, or older reports would be counted in the
    // backlog below. The fatal checks end just this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(WaitUntil([&] { return Window().ResponseQueue.Backlog() == 0; }));
    Window().TimerParseXml.stop();
    for (int channel = 1; channel <= inputs; ++channel)
      dvr->reportEvent(QStringLiteral("Alarm"), channel, QStringLiteral("Set"));
    now = now.addSecs(5);
    for (int channel = 1; channel <= inputs; ++channel)
      dvr->reportEvent(QStringLiteral("Alarm"), channel, QStringLiteral("Reset"));
    // One Set and one Reset per input, so 8 inputs leave 16 reports waiting, the Sets ahead of the
    // Resets.
    ASSERT_TRUE(WaitUntil([&] { return Window().ResponseQueue.Backlog() == 2 * inputs; }));
  }
};

TEST_P(AlarmFlowTest, AGeneratedAlarmRecordsOnTheDvrReachesTheClientsAndIsStored) {
  now = QDateTime(QDate(2009, 12, 11), QTime(14, 15, 50));
  // Camera 3 of the command is channel 4 on the DVR, as the command counts from 0. The expected
  // reply is split into two literals because a hex escape takes in the digits that follow it:
  // "\x1832" would not be the byte 18 and the text 32.
  ASSERT_EQ(Command({"32", "3", "10", "Lobby door", "Ann", "WS-7"}), QByteArray("\x18"
                                                                                "32\x1aOK\x19"));
  EXPECT_FALSE(dvr->requests().join(u'\n').contains(QStringLiteral("TriggerStart")))
      << "the reply means accepted";
  QueueTick();
  ASSERT_TRUE(WaitForRequest(QStringLiteral(
      "<REQUEST>TriggerStart</REQUEST><VS>Vistrand-3</VS><CHANNEL>4</CHANNEL><FRAMERATE>30</FRAMERATE>")));
  EXPECT_EQ(NextEvent().mid(0, 9), (QStringList{"10317", "2009/12/11 14:15:50", "ADDR-7004", "Lobby",
                                                "127.0.0.1", "Lobby door", "10", "Ann", "WS-7"}));
  // The row is there before the 10 s have passed: its end, 14:16:00, is worked out from the start
  // at 14:15:50 and the length asked for.
  EXPECT_EQ(AlarmRows(dvrId),
            QStringList{QStringLiteral("Lobby door|2009-12-11 14:15:50|2009-12-11 14:16:00|Gen. Alarm|0")});

  // The clock is moved before DurationElapses is called, so that the alarm's 10 s are over by
  // then.
  now = now.addSecs(10);
  DurationElapses();
  ASSERT_TRUE(WaitForRequest(
      QStringLiteral("<REQUEST>TriggerStop</REQUEST><VS>Vistrand-3</VS><CHANNEL>4</CHANNEL>")));
  // The DVR's answer to TriggerStop comes after the request is seen, so the log is waited for
  // before the ready flag is read.
  EXPECT_TRUE(WaitUntil([&] { return MainLogHas(QStringLiteral(", Case TagTriggerStop, TagSucceeded;")); }));
  EXPECT_TRUE(Window().GenerateAlarms.blnGenerateAlarmReady);
  EXPECT_FALSE(MainLogHas(QStringLiteral("??? ERROR In Case Else")));
}

TEST_P(AlarmFlowTest, TwoGeneratedAlarmsRunOneAfterTheOther) {
  ASSERT_EQ(Command({"32", "0", "5", "Entrance"}), QByteArray("\x18"
                                                              "32\x1aOK\x19"));
  ASSERT_EQ(Command({"32", "1", "7", "Yard"}), QByteArray("\x18"
                                                          "32\x1aOK\x19"));
  QueueTick();
  // A second tick gives the second alarm its chance, and it must still not start while the first
  // one runs.
  QueueTick();
  ASSERT_TRUE(WaitForEvents(1));
  EXPECT_EQ(TakeEvents().size(), 1) << "the second waits for the first";
  now = now.addSecs(5);
  DurationElapses();
  QueueTick();
  ASSERT_TRUE(WaitForRequest(QStringLiteral("<CHANNEL>2</CHANNEL><FRAMERATE>30</FRAMERATE>")));
  const QStringList event = NextEvent();
  EXPECT_EQ(event.value(0), QStringLiteral("10318"));
  EXPECT_EQ(event.value(5), QStringLiteral("Yard"));
  // Yard starts when Entrance ends, not when it was asked for: 10:00:05, and 7 s later it ends at
  // 10:00:12.
  EXPECT_EQ(AlarmRows(dvrId),
            (QStringList{QStringLiteral("Entrance|2009-12-11 10:00:00|2009-12-11 10:00:05|Gen. Alarm|0"),
                         QStringLiteral("Yard|2009-12-11 10:00:05|2009-12-11 10:00:12|Gen. Alarm|0")}));
}

TEST_P(AlarmFlowTest, ADvrAlarmInputAndAVideoLossGiveTheirStartsAndTheirStoredEnds) {
  const struct {
    int channel;
    const char* type;
    const char* start;
    const char* end;
    int seconds;
    QStringList startEvent;
    QStringList endEvent;
    QString row;
  } cases[] = {
      {4,
       "Alarm",
       "Set",
       "Reset",
       30,
       {"10334", "2009/12/11 10:00:00", "ADDR-7-CAM-004", "Lobby", "127.0.0.1", "camera Lobby door", ""},
       {"10312", "2009/12/11 10:00:00", "ADDR-7-CAM-004", "Lobby", "127.0.0.1", "input 4", "30"},
       QStringLiteral("Lobby door|2009-12-11 10:00:00|2009-12-11 10:00:30|Alarm|0")},
      {2,
       "VideoLoss",
       "Detected",
       "Restored",
       75,
       {"10334", "2009/12/11 10:01:00", "ADDR-7-CAM-002", "Lobby", "127.0.0.1", "camera Yard", ""},
       {"10324", "2009/12/11 10:01:00", "ADDR-7-CAM-002", "Lobby", "127.0.0.1", "Yard", "75"},
       QStringLiteral("Yard|2009-12-11 10:01:00|2009-12-11 10:02:15|VideoLoss|0")},
  };
  // Collects the rows stored so far. Its size also serves as the minute of the next start, so the
  // first case begins at 10:00 and the second at 10:01.
  QStringList rows;
  for (const auto& c : cases) {
    now = QDateTime(QDate(2009, 12, 11), QTime(10, rows.size(), 0));
    dvr->reportEvent(QString::fromLatin1(c.type), c.channel, QString::fromLatin1(c.start));
    EXPECT_EQ(NextEvent().mid(0, 7), c.startEvent);
    EXPECT_EQ(AlarmRows(dvrId), rows) << "a start is not stored";
    // The length in the end event comes from this step: 75 s from 10:01:00 give the end 10:02:15.
    now = now.addSecs(c.seconds);
    dvr->reportEvent(QString::fromLatin1(c.type), c.channel, QString::fromLatin1(c.end));
    EXPECT_EQ(NextEvent().mid(0, 7), c.endEvent);
    rows << c.row;
    EXPECT_EQ(AlarmRows(dvrId), rows);
  }
}

// The two alarms overlap, so each input needs its own start: input 1 runs from 0 to 10 s and input
// 3 from 2 to 20 s. The second Reset of input 3 finds no open alarm to end.
TEST_P(AlarmFlowTest, TwoInputsInAlarmAtOnceGiveTwoRowsAndARepeatedResetNone) {
  dvr->reportEvent(QStringLiteral("Alarm"), 1, QStringLiteral("Set"));
  now = now.addSecs(2);
  dvr->reportEvent(QStringLiteral("Alarm"), 3, QStringLiteral("Set"));
  now = now.addSecs(8);
  dvr->reportEvent(QStringLiteral("Alarm"), 1, QStringLiteral("Reset"));
  now = now.addSecs(10);
  dvr->reportEvent(QStringLiteral("Alarm"), 3, QStringLiteral("Reset"));
  dvr->reportEvent(QStringLiteral("Alarm"), 3, QStringLiteral("Reset"));
  ASSERT_TRUE(WaitForEvents(4));
  EXPECT_FALSE(WaitUntil([&] { return TakeEvents().size() > 4; }, 300))
      << "the repeated Reset reports nothing";
  EXPECT_EQ(AlarmRows(dvrId),
            (QStringList{QStringLiteral("Entrance|2009-12-11 10:00:00|2009-12-11 10:00:10|Alarm|0"),
                         QStringLiteral("Stairs|2009-12-11 10:00:02|2009-12-11 10:00:20|Alarm|0")}));
}

TEST_P(AlarmFlowTest, AnAlarmOnACameraTheDatabaseDoesNotKnowStillReachesTheClients) {
  dvr->reportEvent(QStringLiteral("Alarm"), 9, QStringLiteral("Set"));
  // Without a known camera the address is the DVR's own, ADDR-7, with no camera part, and the
  // channel number takes the place of the name, in the event and later in the row.
  EXPECT_EQ(NextEvent().mid(0, 7),
            (QStringList{"10334", "2009/12/11 10:00:00", "ADDR-7", "Lobby", "127.0.0.1", "camera 9", ""}));
  EXPECT_TRUE(
      MainLogHas(QStringLiteral("??? ERROR, the camera is not in the database, DVRIP=127.0.0.1, Camera=9, "
                                "the alert goes out with the DVR's "
                                "address;")));
  now = now.addSecs(4);
  dvr->reportEvent(QStringLiteral("Alarm"), 9, QStringLiteral("Reset"));
  EXPECT_EQ(NextEvent().value(5), QStringLiteral("input 9"));
  EXPECT_EQ(AlarmRows(dvrId),
            QStringList{QStringLiteral("9|2009-12-11 10:00:00|2009-12-11 10:00:04|Alarm|0")});
}

TEST_P(AlarmFlowTest, ReportsStillWaitingWhenTheHostClosesReachTheClientsAndAreStored) {
  constexpr int kInputs = 10;
  ASSERT_NO_FATAL_FAILURE(HoldReportsInTheRing(kInputs));
  server->DeviceFormClose();
  // The window's timer is stopped, so closing the form has to take the waiting reports itself.
  EXPECT_EQ(Window().ResponseQueue.Backlog(), 0);
  ASSERT_TRUE(WaitForEvents(2 * kInputs));
  const QList<QByteArray> events = TakeEvents();
  EXPECT_EQ(EventFields(events.first()).value(1), QStringLiteral("10334"));
  EXPECT_EQ(EventFields(events.last()).value(1), QStringLiteral("10312"));
  EXPECT_EQ(AlarmRows(dvrId).size(), kInputs);
}

// The lease lost under it, the link is dropped at once; the reports it had read by then
// are the DVR's word all the same: they reach the clients and are stored.
TEST_P(AlarmFlowTest, ReportsTheLinkHadReadWhenItsLeaseWasLostReachTheClientsAndAreStored) {
  constexpr int kInputs = 3;
  ASSERT_TRUE(WaitUntil([&] { return Window().ResponseQueue.Backlog() == 0; }));
  Window().TarsenAPI1->SetIntakePaused(true);  // read from the DVR, not yet taken by the window
  for (int channel = 1; channel <= kInputs; ++channel)
    dvr->reportEvent(QStringLiteral("Alarm"), channel, QStringLiteral("Set"));
  now = now.addSecs(5);
  for (int channel = 1; channel <= kInputs; ++channel)
    dvr->reportEvent(QStringLiteral("Alarm"), channel, QStringLiteral("Reset"));
  // A condition that is never true makes this a plain wait of 300 ms, time for the link to read
  // the reports. There is no count to wait for, as the paused intake keeps the queue at 0.
  WaitUntil([] { return false; }, 300);
  ASSERT_EQ(Window().ResponseQueue.Backlog(), 0);
  // Takes the lease away in the database, without telling the server. The renewal, called by hand
  // on the next line, is what finds it gone and ends the DVR session.
  ASSERT_TRUE(DatabaseAdministration(ConnectionString()).ReleaseUser(dvrId, kDvrUser));
  server->LoginLease().TimerLeaseRenewal();
  ASSERT_TRUE(WaitUntil([&] { return MainLogHas(QStringLiteral("ends its DVR session now")); }));
  EXPECT_TRUE(WaitUntil([&] { return dvr->loggedInCount() == 0; }));
  ASSERT_TRUE(WaitForEvents(2 * kInputs));
  QStringList ids;
  for (const QByteArray& event : TakeEvents()) ids << EventFields(event).value(1);
  EXPECT_EQ(ids.filter(QStringLiteral("10334")).size(), kInputs) << ids.join(u' ').toStdString();
  EXPECT_EQ(ids.filter(QStringLiteral("10312")).size(), kInputs) << ids.join(u' ').toStdString();
  // Rows can reach the database later than the events reach the clients, so the count is waited
  // for.
  EXPECT_TRUE(WaitUntil([&] { return AlarmRows(dvrId).size() == kInputs; })) << AlarmRows(dvrId).size();
}

TEST_P(AlarmFlowTest, TheRowsOfOneTickReachTheJournalInOneCommitAndTheirEventsFollowInOrder) {
  // The reports wait in the ring until one tick takes them all.
  constexpr int kInputs = 8;
  ASSERT_NO_FATAL_FAILURE(HoldReportsInTheRing(kInputs));
  const std::shared_ptr<AlarmOutbox> outbox = Database().outbox;
  ASSERT_TRUE(outbox);
  const std::int64_t commits = outbox->JournalCommits();
  SetMonotonicClock([] { return qint64{0}; });  // the tick's budget never runs out
  // HoldReportsInTheRing stopped this timer, so it is started again before the tick is called by
  // hand.
  Window().TimerParseXml.start();
  SharedResponseTick().Tick();
  SetMonotonicClock({});
  EXPECT_EQ(Window().ResponseQueue.Backlog(), 0);
  outbox->Flush();  // the journal's thread has answered for the tick's group
  // Compared with the count taken before the tick, as earlier commits do not matter here. One
  // commit per row would add 8.
  EXPECT_EQ(outbox->JournalCommits(), commits + 1) << "one commit for the tick's " << kInputs << " rows";
  ASSERT_TRUE(WaitForEvents(2 * kInputs));
  QStringList codes;
  QStringList resets;
  for (const QByteArray& event : TakeEvents()) {
    const QStringList fields = EventFields(event);
    codes << fields.value(1);
    // The record still has its code in front, so the text is field 6 here and field 5 in what
    // NextEvent returns.
    if (fields.value(1) == QStringLiteral("10312")) resets << fields.value(6);
  }
  // The order must be that of the reports, the 8 starts and then the 8 ends, although the ends had
  // to wait for their rows to be committed.
  EXPECT_EQ(codes,
            QStringList(kInputs, QStringLiteral("10334")) + QStringList(kInputs, QStringLiteral("10312")));
  EXPECT_EQ(resets, (QStringList{"input 1", "input 2", "input 3", "input 4", "input 5", "input 6", "input 7",
                                 "input 8"}));
  EXPECT_EQ(AlarmRows(dvrId).size(), kInputs);
}

INSTANTIATE_TEST_SUITE_P(Backends, AlarmFlowTest,
                         ::testing::Values(DatabaseKind::Sqlite, DatabaseKind::PostgreSql),
                         [](const auto& info) { return std::string(DatabaseKindName(info.param)); });

}  // namespace
}  // namespace vistrand::test
