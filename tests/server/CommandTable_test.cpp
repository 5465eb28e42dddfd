/*
 * Sends command records over the workstation link and checks the reply together with the state it
 * leaves in the window, the alarm queue and the process. A record starts with byte 0x18, parts its
 * fields with 0x1a and ends with 0x19; its first field is the command's code, which the reply
 * repeats before OK or NK. Records that cannot be read get no reply, only a line in the log.
 * Several tests set or read the display window directly, because a reply alone does not show
 * whether a command took effect.
 */
#include <gtest/gtest.h>

#include "client/EventWait.h"
#include "com/HostReferences.h"
#include "components/socketserver/WinSockServer.h"
#include "foundation/LogSwitches.h"
#include "foundation/VistrandVersion.h"
#include "server/WorkstationDvrFixture.h"
#include "timesync/TimeZoneState.h"

namespace vistrand::test {
namespace {

using ws::WaitUntil;

// Adds only the start and end bytes; the caller writes the separators between the fields into the
// text.
QByteArray Framed(const QByteArray& text) { return '\x18' + text + '\x19'; }

// The command table through the workstation link, with the DVR logged in.
class CommandTableTest : public WorkstationDvrFixture {
 protected:
  CommandTableTest() : WorkstationDvrFixture(DatabaseKind::Sqlite) {}
  GenerateAlarmQueue& Queue() const { return Window().GenerateAlarms; }
  // Takes the full time when nothing comes, so a passing check costs ms milliseconds. A reply that
  // does come is used up by the look.
  bool NoReplyWithin(int ms) {
    return !WaitUntil([&] { return !TakeReplies().isEmpty(); }, ms);
  }
  // Our client (index 1) is granted a video list and so holds the DVR.
  void HoldTheDvr() {
    ASSERT_TRUE(server->GetVideoList(0, 1, 1, QStringLiteral("b"), QStringLiteral("e"), QStringLiteral("f")));
    // The answer to the video list is taken here, so that a later Command does not mistake it for
    // its own reply.
    ASSERT_TRUE(WaitUntil([&] { return !TakeReplies().isEmpty(); }));
    // The flag is false while a client holds the DVR and true once it is free again, which is how
    // the tests below read it.
    ASSERT_FALSE(Window().blnVideoRequestGranted);
  }
};

TEST_F(CommandTableTest, RepliesOfTheSimpleCommands) {
  EXPECT_EQ(Command({"41"}), Framed("41\x1aOK"));
  // After OK comes one more field: the class name, a tab, the version and a line end.
  EXPECT_EQ(Command({"39"}), Framed("39\x1aOK\x1aVistrand.clsVistrand\t" + QByteArray(kVersion) + "\r\n"));
  HoldTheDvr();
  EXPECT_EQ(Command({"47"}), Framed("47\x1aOK"));
  EXPECT_TRUE(Window().blnVideoRequestGranted);
  EXPECT_EQ(Command({"40", "5", "30"}), Framed("40\x1aNK"));
}

TEST_F(CommandTableTest, ATimeZoneChoiceIsKeptAndAnsweredNK) {
  TimeZones().indexToTimeZone = 2;
  EXPECT_EQ(Command({"36", "7"}), Framed("36\x1aNK"));
  EXPECT_EQ(TimeZones().indexToTimeZone, 7);
  // Text that is no number gets the same NK as a valid choice, so only the kept value tells them
  // apart: it stays 7.
  EXPECT_EQ(Command({"36", "east"}), Framed("36\x1aNK"));
  EXPECT_EQ(TimeZones().indexToTimeZone, 7);
}

TEST_F(CommandTableTest, AResetStopsTheRunningAlarmDiscardsTheWaitingOnesAndAnswersNK) {
  ASSERT_EQ(Command({"32", "0", "30", "Entrance"}), Framed("32\x1aOK"));
  ASSERT_EQ(Command({"32", "1", "30", "Yard"}), Framed("32\x1aOK"));
  // One tick starts the first alarm and leaves the second waiting, so the reset meets both kinds.
  QueueTick();
  // Set by hand as if a client held the DVR, so that the last check can show that the reset frees
  // it.
  Window().blnVideoRequestGranted = false;
  EXPECT_EQ(Command({"38"}), Framed("38\x1aNK"));
  // The command counts cameras from 0 and the DVR counts channels from 1, so camera 0 is stopped
  // as channel 1.
  EXPECT_TRUE(WaitForRequest(
      QStringLiteral("<REQUEST>TriggerStop</REQUEST><VS>Vistrand-3</VS><CHANNEL>1</CHANNEL>")));
  EXPECT_EQ(Queue().WaitingCount(), 0);
  EXPECT_FALSE(Queue().AlarmRunning());
  EXPECT_TRUE(Window().blnVideoRequestGranted);
}

TEST_F(CommandTableTest, AClientEventReachesTheHostsExtensionObject) {
  QList<QByteArray> record{"44", "10400"};
  // With the code and the event number this makes 14 fields. The host gets 13 of them, since the
  // code 44 is not passed on.
  for (int k = 2; k <= 13; ++k) record << "f" + QByteArray::number(k);
  EXPECT_EQ(Command(record), Framed("44\x1aOK"));
  ASSERT_EQ(host->extensionCalls.size(), 1);
  EXPECT_EQ(host->extensionCalls[0].lID, 205 * 1000 + 1);
  // The literal is broken after each separator because a hex escape swallows every hex digit that
  // follows: "\x1af2" in one piece would be read as a single escape.
  EXPECT_EQ(host->extensionCalls[0].sData, QStringLiteral("\x18"
                                                          "10400\x1a"
                                                          "f2\x1a"
                                                          "f3\x1a"
                                                          "f4\x1a"
                                                          "f5\x1a"
                                                          "f6\x1a"
                                                          "f7\x1a"
                                                          "f8\x1a"
                                                          "f9\x1a"
                                                          "f10\x1a"
                                                          "f11\x1a"
                                                          "f12\x1a"
                                                          "f13\x19"));
  // The record's fields are also kept in order: the number first, f2 as DataTime and the last one,
  // f13, as Extra4.
  EXPECT_EQ(UDTDVREvent().EventID, 10400);
  EXPECT_EQ(UDTDVREvent().DataTime, QStringLiteral("f2"));
  EXPECT_EQ(UDTDVREvent().Extra4, QStringLiteral("f13"));
}

TEST_F(CommandTableTest, DebugModeIsSwitchedForTheProcessAndTheSocketComponent) {
  // The server object hands out its socket through a more general type; the cast reaches the
  // component's own debug settings, which must follow the process's switches.
  auto* socket = dynamic_cast<WinSockServer*>(server->oSocket().get());
  ASSERT_TRUE(socket);
  EXPECT_EQ(Command({"34", "1", "3"}), Framed("34\x1aOK"));
  EXPECT_TRUE(Switches().blnDebugMode);
  EXPECT_EQ(Switches().DebugFlags, 3);
  EXPECT_TRUE(socket->DebugMode());
  EXPECT_EQ(socket->DebugFlags(), 3);
  // Shown first, so that the last check proves that switching debug mode off also hides the
  // window.
  Window().ShowForm();
  EXPECT_EQ(Command({"34", "0"}), Framed("34\x1aOK"));
  EXPECT_FALSE(Switches().blnDebugMode);
  EXPECT_FALSE(socket->DebugMode());
  EXPECT_FALSE(Window().isVisible());
}

TEST_F(CommandTableTest, EveryUnknownCodeIsAnsweredWithItsOwnCodeAndNK) {
  EXPECT_EQ(Command({"41"}), Framed("41\x1aOK"));
  // Codes next to the handled ones, zero, a negative one and the largest signed 16-bit number all
  // take the same way out.
  for (const char* code : {"42", "43", "45", "46", "48", "49", "30", "51", "0", "-7", "32767"}) {
    EXPECT_EQ(Command({code}), Framed(QByteArray(code) + "\x1aNK")) << code;
  }
}

TEST_F(CommandTableTest, GenerateAlarmRequestsAreQueuedOrRefusedByTheirOwnFields) {
  // Each case gives the record, its reply and by how many the queue must grow. Both are needed, as
  // OK does not mean that an alarm was queued: a record without a camera name, or with too many
  // fields, is answered OK and adds nothing.
  const struct {
    QList<QByteArray> record;
    QByteArray reply;
    int queued;
  } cases[] = {
      {{"32", "3", "30"}, "32\x1aOK", 0},  // camera and duration only: nothing to queue
      {{"32", "3", "0", "Lobby"}, "32\x1aNK", 0},
      {{"32", "3", "-3", "Lobby"}, "32\x1aNK", 0},
      {{"32", "3", "40000", "Lobby"}, "32\x1aNK", 0},
      {{"32", "3", "99999999999", "Lobby"}, "32\x1aNK", 0},
      {{"32", "3", "30", "Lobby", "Ann", "WS-7", "v1", "v2", "extra"},
       "32\x1aOK",
       0},  // more than the command has
      {{"32", "3", "120", "Lobby"}, "32\x1aOK", 1},
      {{"32", "3", "30", "Lobby", "Ann", "WS-7", "v1", "v2"}, "32\x1aOK", 1},
  };
  for (const auto& c : cases) {
    // The queue is not emptied between the cases, so growth is measured and not the total.
    const int before = Queue().WaitingCount();
    EXPECT_EQ(Command(c.record), Framed(c.reply)) << c.record.join(' ').toStdString();
    EXPECT_EQ(Queue().WaitingCount() - before, c.queued) << c.record.join(' ').toStdString();
  }
  // Only the last two cases were queued, so the one with all its fields stands at position 1,
  // behind the 120-second alarm.
  EXPECT_EQ(Queue().UDTGenerateAlarm[1].DVR_AlarmVideo2ID, QStringLiteral("v2"));
  EXPECT_TRUE(
      MainLogHas(QStringLiteral(") ??? ERROR, Case iGenerateAlarm, the duration is too long, refused, "
                                "Index=1, value=40000;")));
}

TEST_F(CommandTableTest, AWiderRecordInTheSameMessageDoesNotStopTheAlarm) {
  client->SendRaw(Framed("32\x1a"
                         "2\x1a"
                         "15\x1a"
                         "Stairs") +
                  Framed("41\x1a"
                         "a\x1a"
                         "b\x1a"
                         "c\x1a"
                         "d\x1a"
                         "e\x1a"
                         "f\x1a"
                         "g\x1a"
                         "h"));
  // Camera 2 is logged as 3, counted from 1, followed by the duration of 15.
  ASSERT_TRUE(WaitUntil([&] { return MainLogHas(QStringLiteral("UDTGenerateAlarm(0)=1, 3, 15;")); }));
  EXPECT_EQ(Queue().WaitingCount(), 1);
  EXPECT_EQ(Queue().UDTGenerateAlarm[0].CameraName, QStringLiteral("Stairs"));
  // The alarm named no operator. An empty name shows that none of the wider record's fields
  // slipped into it.
  EXPECT_EQ(Queue().UDTGenerateAlarm[0].OperatorName, QString());
}

TEST_F(CommandTableTest, AnAlarmForADvrThatIsGoneIsRefused) {
  dvr->stopListening();
  // The window has to notice the loss first; a command sent sooner could still find the DVR
  // connected and be queued.
  ASSERT_TRUE(WaitUntil([&] { return !Window().DvrConnected(); }));
  EXPECT_EQ(Command({"32", "3", "30", "Lobby"}), Framed("32\x1aNK"));
  EXPECT_EQ(Queue().WaitingCount(), 0);
}

TEST_F(CommandTableTest, ATwoRecordMessageGetsTwoRepliesAndFreesTheDvr) {
  HoldTheDvr();
  client->SendRaw(Framed("41") + Framed("47"));
  QList<QByteArray> replies;
  ASSERT_TRUE(WaitUntil([&] {
    // The two replies may arrive in separate reads, so they are gathered until both are there;
    // their order must be that of the records.
    replies += TakeReplies();
    return replies.size() == 2;
  }));
  EXPECT_EQ(replies, (QList<QByteArray>{Framed("41\x1aOK"), Framed("47\x1aOK")}));
  EXPECT_TRUE(Window().blnVideoRequestGranted);
}

TEST_F(CommandTableTest, BadInputIsLoggedGetsNoReplyAndTheChannelGoesOn) {
  const QByteArray inputs[] = {
      QByteArray("\x02\xff\x18\x18garbage\x1a\x1a", 12),  // bytes that never close a record
      Framed("x"),                                        // a code that is no number
      Framed("32\x1aone\x1a"
             "30\x1aLobby"),  // a camera that is no number
      Framed("40\x1a"
             "5"),  // a missing field
      Framed("44\x1a"
             "10400\x1a"
             "x"),  // an event record without its fields
  };
  // Raw sending is used because no reply will come to wait for. Each input is given 100 ms to show
  // that it stays unanswered.
  for (const QByteArray& input : inputs) {
    client->SendRaw(input);
    EXPECT_TRUE(NoReplyWithin(100)) << input.toHex().toStdString();
  }
  EXPECT_TRUE(MainLogHas(QStringLiteral("??? Vistrand, ProcessDataArrival-2-3-")));
  // A record of 1000 fields sent down the same channel: the width does no harm, and the answer
  // shows that the bad input before it has not blocked the link.
  QList<QByteArray> wide{"41"};
  for (int k = 1; k < 1000; ++k) wide << QByteArray::number(k);
  EXPECT_EQ(Command(wide), Framed("41\x1aOK"));
  EXPECT_EQ(Queue().WaitingCount(), 0);
}

TEST_F(CommandTableTest, AClientGoneInTheMiddleOfACommandHarmsNoOther) {
  auto other = ConnectedClient(server->ServerPort());
  ASSERT_TRUE(other);
  other->SendRecord({"32", "1", "5", "Yard"});
  // Disconnected without waiting for the reply, so the command is handled for a client that may
  // already be gone. Its alarm must be queued all the same.
  other->Disconnect();
  ASSERT_TRUE(WaitUntil([&] { return Queue().WaitingCount() == 1; }));
  EXPECT_EQ(Command({"41"}), Framed("41\x1aOK"));
  QueueTick();
  EXPECT_TRUE(WaitForRequest(QStringLiteral("<CHANNEL>2</CHANNEL><FRAMERATE>30</FRAMERATE>")));
  EXPECT_TRUE(WaitForEvents(1)) << "the alarm still reaches the clients that are there";
}

}  // namespace
}  // namespace vistrand::test
