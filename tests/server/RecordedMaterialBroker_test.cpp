/*
 * Drives the queueing of recorded-material requests from three workstations and checks that one
 * client at a time holds the DVR. A request is answered at once, but its grant goes out on a later
 * TickVideo or TickAlarmLists, which the tests call themselves because the fixture stops both
 * queue timers. A grant starts a hold, seen through Held(), which ends by a 47 or 37 record, a
 * host cancel, a reset, a disconnect or the time-out. A grant has to be collected with Arrived
 * before the same client asks again, since Ask accepts exactly one waiting record.
 */
#include <gtest/gtest.h>

#include "alarms/QtPrinters.h"
#include "client/EventWait.h"
#include "server/RecordedMaterialFixture.h"

namespace vistrand::test {
namespace {

using ws::WaitUntil;

// Compared as text: grants must carry back exactly these bytes, and the expected log lines are
// built from them too.
const QByteArray kBegin = "2024/03/01 10:00:00";
const QByteArray kEnd = "2024/03/01 10:05:00";

class RecordedMaterialBrokerTest : public RecordedMaterialFixture {
 protected:
  // Asks for recorded video (33), a video list (50) or an alarm list (35); true when accepted.
  bool Request(int client, const QByteArray& code, const QByteArray& camera, const QByteArray& file,
               const QByteArray& begin = kBegin) {
    // The reply repeats the code, so an NK, no reply in time and a second record all give false.
    // Begin is the last parameter only so that it can default; in the record it comes before the
    // end time and the file.
    return Ask(*ws[client], {code, camera, begin, kEnd, file}) == Record({code, "OK"});
  }
  // The 2 and 3 match the id prefix and DVR index that Configuration(3) sets, so starting the
  // fixture on another index needs another text here.
  QString Id() const { return QStringLiteral("2-3-") + sCmd[4]; }
};

TEST_F(RecordedMaterialBrokerTest, AGrantReachesOnlyTheRequester) {
  ASSERT_TRUE(Request(0, "33", "7", "lobby.avi"));
  EXPECT_FALSE(Held()) << "queued only: the timer hands it on";
  TickVideo();
  EXPECT_EQ(Arrived(*ws[0]), QList<QByteArray>{Record({"45", "7", kBegin, kEnd, "lobby.avi"})});
  EXPECT_TRUE(Held());
  EXPECT_TRUE(NothingArrives(*ws[1]));
  EXPECT_TRUE(NothingArrives(*ws[2]));
  // The log counts clients from 1, so ws[0] is Index=1 here and Client=1 in the grant's line
  // below.
  EXPECT_TRUE(MainLogHas(QStringLiteral("Vistrand, ProcessDataArrival(") + Id() +
                         QStringLiteral(") Case iRetrieveVideoRecorded, Index=1, frmMain(3), 7, ") + kBegin +
                         QStringLiteral(", ") + kEnd + QStringLiteral(", lobby.avi")));
  EXPECT_TRUE(MainLogHasLineEndingWith(
      QStringLiteral("Vistrand, GetVideoRecorded(") + Id() +
      QStringLiteral(") GRANT Permission, iIndex=0, Client=1, lCamera=7, BeginTime=") + kBegin +
      QStringLiteral(", EndTime=") + kEnd +
      QStringLiteral(", Set frmMain(3).blnVideoRequestGranted = False")));
}

// The two queues have separate ticks but share one hold, so a grant from either must block the
// other until a 47 arrives. Both directions are tried.
TEST_F(RecordedMaterialBrokerTest, AlarmListAndVideoGrantsNeverOverlap) {
  ASSERT_TRUE(Request(0, "35", "1,2", "alarms.csv"));
  ASSERT_TRUE(Request(1, "33", "4", "door.avi"));
  TickAlarmLists();
  EXPECT_EQ(Arrived(*ws[0]), QList<QByteArray>{Record({"46", "1,2", kBegin, kEnd, "alarms.csv"})});
  EXPECT_TRUE(MainLogHasLineEndingWith(QStringLiteral("Vistrand, GetAlarmList(") + Id() +
                                       QStringLiteral(") frmMain(3).blnVideoRequestGranted=False")));
  // Blocked ticks must neither grant the request nor lose it: the same request is granted below
  // once the alarm list is done.
  for (int tick = 0; tick < 3; ++tick) TickVideo();
  EXPECT_TRUE(NothingArrives(*ws[1])) << "the video request waits behind the alarm list";

  ASSERT_EQ(Ask(*ws[0], {"47"}), Record({"47", "OK"}));
  TickVideo();
  EXPECT_EQ(Arrived(*ws[1]), QList<QByteArray>{Record({"45", "4", kBegin, kEnd, "door.avi"})});

  ASSERT_TRUE(Request(2, "35", "5", "later.csv"));
  for (int tick = 0; tick < 3; ++tick) TickAlarmLists();
  EXPECT_TRUE(NothingArrives(*ws[2])) << "the alarm list waits behind the video";
  ASSERT_EQ(Ask(*ws[1], {"47"}), Record({"47", "OK"}));
  TickAlarmLists();
  EXPECT_EQ(Arrived(*ws[2]), QList<QByteArray>{Record({"46", "5", kBegin, kEnd, "later.csv"})});
}

TEST_F(RecordedMaterialBrokerTest, SeveralWorkstationsAskingAtOnceAreServedOneAfterAnother) {
  ASSERT_TRUE(Request(0, "33", "1", "a.avi"));
  ASSERT_TRUE(Request(1, "50", "2", "b.lst"));
  ASSERT_TRUE(Request(2, "35", "3", "c.csv"));
  ASSERT_TRUE(Request(0, "50", "4", "d.lst"));
  ASSERT_TRUE(Request(2, "33", "5", "e.avi"));

  struct Grant {
    int client;
    QByteArray record;
  };
  // Codes 33 and 50 share a queue and keep their order of asking: a, b, d, e. The alarm list c.csv
  // was asked for third but comes last, because TickVideo runs first in each round and takes the
  // free hold; only the fifth round finds the video queue empty.
  const std::vector<Grant> expected{{0, Record({"45", "1", kBegin, kEnd, "a.avi"})},
                                    {1, Record({"51", "2", kBegin, kEnd, "b.lst"})},
                                    {0, Record({"51", "4", kBegin, kEnd, "d.lst"})},
                                    {2, Record({"45", "5", kBegin, kEnd, "e.avi"})},
                                    {2, Record({"46", "3", kBegin, kEnd, "c.csv"})}};
  for (const Grant& grant : expected) {
    TickVideo();
    TickAlarmLists();
    ASSERT_EQ(Arrived(*ws[grant.client]), QList<QByteArray>{grant.record});
    for (int other = 0; other < 3; ++other)
      if (other != grant.client) {
        EXPECT_TRUE(NothingArrives(*ws[other])) << "one grant at a time";
      }
    ASSERT_EQ(Ask(*ws[grant.client], {"47"}), Record({"47", "OK"}));
  }
  // With both queues empty, a tick must not start a hold that nobody would end.
  TickVideo();
  TickAlarmLists();
  EXPECT_FALSE(Held());
}

TEST_F(RecordedMaterialBrokerTest, AWaitingRequestIsHandedOnAtTheFirstTickAfterTheHolderCancels) {
  ASSERT_TRUE(Request(0, "33", "7", "first.avi"));
  ASSERT_TRUE(Request(1, "33", "8", "second.avi"));
  TickVideo();
  ASSERT_EQ(Arrived(*ws[0]).size(), 1);
  // A tick during the hold leaves the second request waiting; it also counts as a check towards
  // the time-out, far below the limit of 150.
  TickVideo();
  EXPECT_TRUE(NothingArrives(*ws[1]));
  // The cancel only frees the DVR. The second request gets its grant from the next tick, not from
  // the cancel itself.
  EXPECT_EQ(Ask(*ws[0], {"37", "1"}), Record({"37", "OK"}));
  EXPECT_FALSE(Held());
  EXPECT_TRUE(MainLogHas(QStringLiteral("Vistrand, CancelRetrieval(") + Id() +
                         QStringLiteral(") frmMain(3).blnVideoRequestGranted=True")));
  TickVideo();
  EXPECT_EQ(Arrived(*ws[1]), QList<QByteArray>{Record({"45", "8", kBegin, kEnd, "second.avi"})});
}

TEST_F(RecordedMaterialBrokerTest, ASilentHolderLosesTheDvrAfter150ChecksAndThenCannotEndTheNextHold) {
  ASSERT_TRUE(Request(0, "33", "7", "first.avi"));
  ASSERT_TRUE(Request(1, "50", "8", "second.lst"));
  TickVideo();
  ASSERT_EQ(Arrived(*ws[0]).size(), 1);
  // The granting tick is not counted. This loop makes checks 1 to 149 and the hold stands, check
  // 150 below frees the DVR without granting, and the tick after that serves the second client.
  for (int check = 1; check < 150; ++check) TickVideo();
  EXPECT_TRUE(Held());
  EXPECT_TRUE(NothingArrives(*ws[1]));
  TickVideo();
  EXPECT_FALSE(Held()) << "the 150th check frees the DVR";
  TickVideo();
  EXPECT_EQ(Arrived(*ws[1]), QList<QByteArray>{Record({"51", "8", kBegin, kEnd, "second.lst"})});

  // A late 47 from the client that timed out must be refused, or it would end a hold that now
  // belongs to someone else.
  EXPECT_EQ(Ask(*ws[0], {"47"}), Record({"47", "NK"})) << "the hold is the second client's now";
  EXPECT_TRUE(Held());
  EXPECT_EQ(Ask(*ws[1], {"47"}), Record({"47", "OK"}));
  EXPECT_FALSE(Held());
}

TEST_F(RecordedMaterialBrokerTest, OnlyTheHolderEndsItsHoldAndWithoutAHoldThereIsNothingToEnd) {
  // With no hold, both ending commands are answered OK, whichever client sends them, and change
  // nothing.
  EXPECT_EQ(Ask(*ws[1], {"47"}), Record({"47", "OK"}));
  EXPECT_EQ(Ask(*ws[1], {"37", "2"}), Record({"37", "OK"}));
  EXPECT_FALSE(Held());

  ASSERT_TRUE(Request(0, "35", "1", "mine.csv"));
  TickAlarmLists();
  ASSERT_EQ(Arrived(*ws[0]).size(), 1);
  struct Case {
    QList<QByteArray> command;
    QByteArray reply;
    QString procedure;
  };
  // The 37 record names index 1, the holder, but client 2 sends it and is still refused: the
  // sending connection decides, not the index in the record.
  for (const Case& c :
       {Case{{"47"}, Record({"47", "NK"}), QStringLiteral("WorkstationRetrieveVideoDone")},
        Case{{"37", "1"}, Record({"37", "NK"}), QStringLiteral("WorkstationCancelRetrieval")}}) {
    EXPECT_EQ(Ask(*ws[1], c.command), c.reply);
    EXPECT_TRUE(Held());
    EXPECT_TRUE(MainLogHas(QStringLiteral("\tVistrand, ") + c.procedure + u'(' + Id() +
                           QStringLiteral(") ??? ERROR, refused, the DVR is held by another client, Index=2, "
                                          "holder Index=1;")));
  }
  EXPECT_EQ(Ask(*ws[0], {"37", "1"}), Record({"37", "OK"}));
  EXPECT_FALSE(Held());
}

TEST_F(RecordedMaterialBrokerTest, TheHostsCancelAndTheWindowResetEndAHoldWhoeverHoldsIt) {
  ASSERT_TRUE(Request(0, "33", "7", "a.avi"));
  ASSERT_TRUE(Request(1, "33", "8", "b.avi"));
  TickVideo();
  ASSERT_EQ(Arrived(*ws[0]).size(), 1);
  // No workstation has index 99, yet the call succeeds: a cancel made directly on the server
  // object skips the holder check that the workstations' commands go through.
  EXPECT_TRUE(server->CancelRetrieval(99));
  EXPECT_FALSE(Held());
  EXPECT_TRUE(MainLogHas(QStringLiteral("Vistrand, CancelRetrieval(") + Id() +
                         QStringLiteral(") iVideoRequestClient=99")));
  TickVideo();
  ASSERT_EQ(Arrived(*ws[1]).size(), 1);
  EXPECT_TRUE(Held());
  // The reset also sets the check counter to 150, the number of checks a silent holder is allowed,
  // so the next hold does not start with a partly used count.
  server->ResetAllParameters();
  EXPECT_FALSE(Held());
  EXPECT_EQ(window->RetrieveVideo.iCounterVideoRequestGranted, 150);
}

TEST_F(RecordedMaterialBrokerTest, WhenTheHolderGoesAwayTheHoldEndsAtOnceAndItsWaitingRequestsGo) {
  ASSERT_TRUE(Request(0, "33", "7", "a.avi"));
  ASSERT_TRUE(Request(0, "35", "7", "a.csv"));
  ASSERT_TRUE(Request(0, "50", "7", "a.lst"));
  ASSERT_TRUE(Request(1, "33", "8", "b.avi"));
  TickVideo();
  ASSERT_EQ(Arrived(*ws[0]).size(), 1);
  ws[0]->Disconnect();
  // The disconnect is noticed through the event loop, so the test waits for it; no tick is needed
  // to free the DVR.
  ASSERT_TRUE(WaitUntil([&] { return !Held(); }));
  EXPECT_TRUE(
      MainLogHas(QStringLiteral("\tVistrand, WorkstationClosed(") + Id() +
                 QStringLiteral(") the holder Index=1 went away, frmMain(3).blnVideoRequestGranted=True;")));
  // Client 1 made three requests, but a.avi was already granted and had left its queue, so two are
  // taken off: a.csv and a.lst.
  EXPECT_TRUE(MainLogHas(QStringLiteral("\tVistrand, WorkstationClosed(") + Id() +
                         QStringLiteral(") client Index=1 went away, its waiting requests are taken off, "
                                        "requests=2;")));
  TickAlarmLists();
  EXPECT_FALSE(Held()) << "the alarm list of the client that went is taken off without a grant";
  // The list a.lst stood ahead of b.avi in the video queue. As it was removed, the first tick
  // reaches b.avi.
  TickVideo();
  EXPECT_EQ(Arrived(*ws[1]), QList<QByteArray>{Record({"45", "8", kBegin, kEnd, "b.avi"})});
}

TEST_F(RecordedMaterialBrokerTest, AnotherClientGoingAwayLeavesTheHoldAlone) {
  ASSERT_TRUE(Request(0, "33", "7", "a.avi"));
  TickVideo();
  ASSERT_EQ(Arrived(*ws[0]).size(), 1);
  ws[1]->Disconnect();
  // A hold that stays looks the same before and after the disconnect, so the test first waits for
  // the log line showing that client 2's leaving was handled.
  ASSERT_TRUE(WaitUntil([&] { return MainLogHas(QStringLiteral("iEventType=202, iEventID=2")); }));
  EXPECT_TRUE(Held());
}

TEST_F(RecordedMaterialBrokerTest, ARequestWithoutBeginTimeIsRefused) {
  for (const QByteArray code : {"33", "35", "50"}) {
    EXPECT_EQ(Ask(*ws[0], {code, "7", "", kEnd, "x"}), Record({code, "NK"})) << code.constData();
  }
  // A refused request must leave nothing in either queue, and the valid request that follows must
  // be granted at its first tick.
  EXPECT_EQ(window->RetrieveVideo.WaitingCount(), 0);
  EXPECT_EQ(window->AlarmLists.WaitingCount(), 0);
  ASSERT_TRUE(Request(1, "50", "7", "ok.lst"));
  TickVideo();
  EXPECT_EQ(Arrived(*ws[1]).size(), 1);
}

TEST_F(RecordedMaterialBrokerTest, BadFieldsAreLoggedAndNeverBreakTheQueue) {
  // A camera or client index that is not a number fails its record: logged, not answered.
  for (const QList<QByteArray>& command :
       {QList<QByteArray>{"33", "seven", kBegin, kEnd, "x"}, QList<QByteArray>{"50", "7", kBegin},
        QList<QByteArray>{"37", "first"}}) {
    // The second command has a numeric camera but lacks its end time and file. Each silent command
    // costs the full wait of NothingArrives.
    ws[0]->SendRecord(command);
    EXPECT_TRUE(NothingArrives(*ws[0])) << command.join(' ').constData();
  }
  EXPECT_TRUE(MainLogHas(QStringLiteral("??? Vistrand, ProcessDataArrival-") + Id() +
                         QStringLiteral("() ??? ERROR, Line: ")));
  EXPECT_EQ(window->RetrieveVideo.WaitingCount(), 0);

  // Times that are not times go out as they came.
  ASSERT_TRUE(Request(0, "33", "7", "a.avi", "not a time"));
  TickVideo();
  EXPECT_EQ(Arrived(*ws[0]), QList<QByteArray>{Record({"45", "7", "not a time", kEnd, "a.avi"})});
}

TEST_F(RecordedMaterialBrokerTest, TheCurrentVideoFileGoesToItsClientUntilTheClosingBegins) {
  // The second argument is the client index, so 2 addresses ws[1]. The file is sent directly,
  // without queue, tick or hold.
  EXPECT_TRUE(server->GetVideoRecorded2(5, 2, 7, QString::fromLatin1(kBegin), QString::fromLatin1(kEnd),
                                        QStringLiteral("current.avi")));
  EXPECT_EQ(Arrived(*ws[1]), QList<QByteArray>{Record({"42", "current.avi"})});
  EXPECT_EQ(server->iVideoRequestClient(), 2);
  EXPECT_FALSE(Held());
  EXPECT_TRUE(NothingArrives(*ws[0]));

  server->DeviceFormClose();
  EXPECT_FALSE(server->GetVideoRecorded2(5, 3, 7, {}, {}, QStringLiteral("late.avi")));
  // The client index is stored even though the call returned false.
  EXPECT_EQ(server->iVideoRequestClient(), 3);
}

TEST_F(RecordedMaterialBrokerTest, AGrantWithoutTheSocketComponentFailsAndTheTimeOutStillFreesTheDvr) {
  ASSERT_TRUE(Request(0, "50", "7", "a.lst"));
  // The request has to be accepted before this, as no command gets through once the socket
  // component is gone.
  server->DeviceFormClose();  // the socket component goes
  TickVideo();
  EXPECT_TRUE(MainLogHas(QStringLiteral("??? Vistrand, GetVideoList-") + Id() +
                         QStringLiteral("() ??? ERROR, Line: ")));
  // The failed grant still leaves the DVR held, and no client can send a 47 or 37 any more, so the
  // time-out has to free it.
  EXPECT_TRUE(Held());
  // All 150 checks are made here, because the tick that tried to grant does not count as one.
  for (int check = 0; check < 150; ++check) TickVideo();
  EXPECT_FALSE(Held());
}

}  // namespace
}  // namespace vistrand::test
