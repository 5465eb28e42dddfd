/*
 * Sends bad and good records over a real connection and checks the reply, the main log, the alarm
 * queue and the DVR's requests after each. The tests lean on the fixture's logged-in client and
 * DVR, and on a monotonic clock they set themselves where log lines are held back by time. A flood
 * in debug mode checks that the status box stays bounded.
 */
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTextDocument>

#include "client/EventWait.h"
#include "foundation/Clock.h"
#include "server/WorkstationDvrFixture.h"

namespace vistrand::test {
namespace {

using ws::WaitUntil;

QByteArray Framed(const QByteArray& text) { return '\x18' + text + '\x19'; }

// What a workstation may not send, over the real link with the DVR logged in:
// each attack is answered NK with a main-log line saying why, and nothing of
// it is queued, reaches the DVR or another client.
class WorkstationRefusalsTest : public WorkstationDvrFixture {
 protected:
  WorkstationRefusalsTest() : WorkstationDvrFixture(DatabaseKind::Sqlite) {}
};

TEST_F(WorkstationRefusalsTest, RecordsThatCouldForgeFramingOrLogLinesAreRefused) {
  // The logged text is only a part of the expected line; control characters appear there as ^M, ^J
  // and ^I, so a forged line stays inside one line. Literals are split after a hex escape because
  // a following digit would be read as part of it, and the name with a NUL gives its length, 4,
  // because the NUL would otherwise end it.
  const struct {
    const char* attack;
    QList<QByteArray> record;
    const char* reply;
    const char* logged;
  } cases[] = {
      {"a forged log line in the code field",
       {"41\r\n12/30/2026 09:00:00 AM\tforged"},
       "41\x1aNK",
       "record refused, field 0 holds a control character, Index=1, code=41^M^J12/30/2026 09:00:00 "
       "AM^Iforged"},
      {"a start character inside a camera name",
       {"32", "3", "10",
        "Lobby\x18"
        "44\x1a"
        "forged"},
       "32\x1aNK",
       "record refused, field 3 holds a control character"},
      {"CR LF in an operator name", {"32", "3", "10", "Lobby", "Ann\r\nBob"}, "32\x1aNK", "field 4 holds"},
      {"NUL in a workstation name",
       {"32", "3", "10", "Lobby", "Ann",
        QByteArray("WS\0"
                   "7",
                   4)},
       "32\x1aNK",
       "field 5 holds"},
      {"DEL in an event text", {"44", "10400", "", "", "", "", "door\x7f"}, "44\x1aNK", "field 6 holds"},
      {"a camera below zero",
       {"32", "-1", "10", "Lobby"},
       "32\x1aNK",
       "Case iGenerateAlarm, the camera is negative"},
      {"a camera name longer than its column",
       {"32", "3", "10", QByteArray(65, 'n')},
       "32\x1aNK",
       "Case iGenerateAlarm, the camera name is longer than 64 characters, refused"},
      {"an empty address",
       {"31", "", "5000", "5001"},
       "31\x1aNK",
       "Case Connect, the address is not a host name or an IP address, refused, Index=1, value=;"},
      {"an address beyond 255", {"31", "256.1.1.1", "5000", "5001"}, "31\x1aNK", "value=256.1.1.1;"},
      {"an address with an element in it",
       {"31", "10.0.0.1</ADDRESS><EVIL>", "5000", "5001"},
       "31\x1aNK",
       "value=10.0.0.1</ADDRESS><EVIL>;"},
      {"an address with a blank", {"31", "dvr one", "5000", "5001"}, "31\x1aNK", "value=dvr one;"},
  };
  const QString firstIp = server->FirstAddress();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attack);
    // Both counts are taken anew for each case, so a failure points at the record that changed
    // them.
    const int waiting = Window().GenerateAlarms.WaitingCount();
    const int requests = dvr->requests().size();
    EXPECT_EQ(Command(c.record), Framed(c.reply));
    EXPECT_TRUE(MainLogHas(QString::fromLatin1(c.logged)));
    EXPECT_EQ(Window().GenerateAlarms.WaitingCount(), waiting);
    EXPECT_EQ(dvr->requests().size(), requests);
  }
  EXPECT_EQ(server->FirstAddress(), firstIp) << "no refused address stands as the DVR's";
  EXPECT_TRUE(TakeEvents().isEmpty());
  // Tabs are text, and what is sound still goes through.
  EXPECT_EQ(Command({"32", "3", "10", "Lobby\tdoor"}), Framed("32\x1aOK"));
  // An accepted address replaces the server's first address, so this comes after the comparison
  // with firstIp.
  EXPECT_EQ(Command({"31", "dvr-7.example.org", "5000", "5001"}), Framed("31\x1aOK"));
}

TEST_F(WorkstationRefusalsTest, AddressesThatAreHostNamesOrIpAddressesAreTaken) {
  for (const char* address : {"10.0.0.1", "dvr7", "dvr-7.site.example.", "::1", "fe80::1"}) {
    EXPECT_EQ(Command({"31", address, "5000", "5001"}), Framed("31\x1aOK")) << address;
    EXPECT_EQ(server->FirstAddress(), QString::fromLatin1(address));
  }
}

TEST_F(WorkstationRefusalsTest, OneClientsEventFieldsDoNotRideOnLaterEventsToOthers) {
  // This second client connects before the event is sent, so it would receive anything passed on
  // to others.
  const auto other = ConnectedClient(server->ServerPort());
  ASSERT_TRUE(other);
  // Fields 7 to 13, from the duration "1" to MARKER-4, are filled here; the DVR's own event has
  // nothing to put in them.
  EXPECT_EQ(Command({"44", "10400", "2009/12/11 10:00:00", "A", "B", "C", "text", "1", "Ann", "WS-7",
                     "MARKER-1", "MARKER-2", "MARKER-3", "MARKER-4"}),
            Framed("44\x1aOK"));
  ASSERT_GT(dvr->reportEvent(QStringLiteral("Alarm"), 2, QStringLiteral("Set")), 0);
  QList<QByteArray> events;
  ASSERT_TRUE(WaitUntil([&] {
    for (QByteArray& record : other->TakeRecords())
      if (ws::WorkstationClient::IsEventRecord(record)) events.append(record);
    return !events.isEmpty();
  }));
  const QStringList fields = EventFields(events.first());
  ASSERT_EQ(fields.size(), 14);
  // The first event to arrive being 10334 also shows that the 10400 sent above was not passed on
  // ahead of it.
  EXPECT_EQ(fields[1], QStringLiteral("10334"));
  EXPECT_EQ(fields.mid(7), (QStringList{"", "", "", "", "", "", ""})) << fields.join(u'|').toStdString();
}

TEST_F(WorkstationRefusalsTest, ARepeatedBadRecordIsLoggedOnceAMinuteWithTheNumberHeldBack) {
  // The clock stands still while the records go out, so all 50 fall into the same minute however
  // slow the run is.
  qint64 now = 5'000'000;
  SetMonotonicClock([&] { return now; });
  for (int i = 0; i < 50; ++i) client->SendRecord({"32", "3", "10", "bad\r\nname"});
  int refused = 0;
  ASSERT_TRUE(WaitUntil([&] {
    // Each refused record still gets its NK; only the log lines are held back.
    for (const QByteArray& reply : TakeReplies()) refused += reply == Framed("32\x1aNK") ? 1 : 0;
    return refused == 50;
  }));
  const auto refusals = [&] {
    int count = 0;
    for (const QString& line : mainLogLines())
      count += line.contains(QStringLiteral("field 3 holds")) ? 1 : 0;
    return count;
  };
  EXPECT_EQ(refusals(), 1);
  // A full minute later a sound record follows, and the log then holds the count: 50 refused less
  // the 1 written leaves 49.
  now += 60'000;
  EXPECT_EQ(Command({"41"}), Framed("41\x1aOK"));
  EXPECT_TRUE(
      MainLogHas(QStringLiteral("??? ERROR, 49 more lines like this in the last minute from Index=1: "
                                "Vistrand, ProcessDataArrival(")));
  // The clock function refers to the local variable now, so it is taken out before that variable
  // goes away.
  SetMonotonicClock({});
}

TEST_F(WorkstationRefusalsTest, InDebugModeTheStatusBoxKeepsTheLatestLinesOnly) {
  // Every message of debug mode passes through the status box; a long flood must not stay in memory.
  ASSERT_EQ(Command({"34", "1", "1"}), Framed("34\x1aOK"));
  QByteArray flood;
  // 600 records are more than the 500 lines the box may keep, and each carries over 1000
  // characters, so both the line count and the line length are put to the test.
  for (int i = 0; i < 600; ++i) flood += Framed("41\x1a" + QByteArray(1000, 'x') + QByteArray::number(i));
  client->SendRaw(flood);
  int replies = 0;
  ASSERT_TRUE(WaitUntil(
      [&] {
        replies += TakeReplies().size();
        return replies == 600;
      },
      60000));
  QPlainTextEdit& box = *Window().txtStatus;
  EXPECT_LE(box.blockCount(), 500);
  // An undo history would keep the removed lines in memory although the box no longer shows them.
  EXPECT_FALSE(box.document()->isUndoAvailable());
  // 300,000 characters is an average of 600 a line; 500 uncut lines of this flood would pass
  // 500,000.
  EXPECT_LE(box.document()->characterCount(), 500 * 600);
  EXPECT_TRUE(box.toPlainText().contains(QStringLiteral(" characters)"))) << "long lines are cut";
  EXPECT_EQ(Command({"34", "0"}), Framed("34\x1aOK"));
}

}  // namespace
}  // namespace vistrand::test
