/*
 * Exercises the command channel between a started server object and its workstation clients.
 * Commands go in through a client's socket or as text handed to Callback, and the answers are read
 * at the connected client. A record opens with byte 0x18 and closes with 0x19, with 0x1a between
 * its fields. The later tests send DVR events the other way, to the clients, and check how often
 * the log repeats a line when the same trouble keeps coming.
 */
#include <gtest/gtest.h>

#include "client/EventWait.h"
#include "foundation/LimitedLog.h"
#include "server/ServerFixture.h"
#include "server/ServerProcessState.h"
#include "wsprotocol/DvrEventRecord.h"

namespace vistrand::test {
namespace {

using ws::WaitUntil;

class CommandChannelTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    server = NewServerObject();
    sCmd = Configuration(3);
    ASSERT_TRUE(Start(server, sCmd));
    client = ConnectedClient(server->ServerPort());
    ASSERT_TRUE(client);
  }
  // The replies received; the DVR link's own event records (such as 10316
  // while the test DVR is not there) are set aside in events.
  bool HasReplies(int count, int timeoutMs = 5000) {
    return WaitUntil(
        [&] {
          // The kind of record is tested first and picks the list; only then does append take over
          // the contents.
          for (QByteArray& record : client->TakeRecords())
            (ws::WorkstationClient::IsEventRecord(record) ? events : replies).append(std::move(record));
          return replies.size() >= count;
        },
        timeoutMs);
  }
  // Hands over whatever has arrived, even fewer than count after a timeout, and leaves the list
  // empty for the next call.
  QList<QByteArray> Replies(int count) {
    HasReplies(count);
    return std::exchange(replies, {});
  }
  QList<QByteArray> replies;
  QList<QByteArray> events;
  std::shared_ptr<clsVistrand> server;
  QStringList sCmd;
  std::unique_ptr<ws::WorkstationClient> client;
};

TEST_F(CommandChannelTest, EveryRecordOfAMessageIsAnswered) {
  // One message with two records: 41 without fields, and 39 with the field x. The literals are
  // split after \x18 because a hex escape would otherwise swallow the digits that follow.
  server->Callback(201, 1,
                   QStringLiteral("\x18"
                                  "41\x19\x18"
                                  "39\x1a"
                                  "x\x19"));
  const QList<QByteArray> replies = Replies(2);
  ASSERT_EQ(replies.size(), 2);
  EXPECT_EQ(replies[0], QByteArray("\x18"
                                   "41\x1aOK\x19"));
  EXPECT_TRUE(
      replies[1].startsWith("\x18"
                            "39\x1aOK\x1aVistrand.clsVistrand\t"));
}

TEST_F(CommandChannelTest, UnparsableMessageIsLoggedAndNotAnswered) {
  // The CR and LF after the closing byte belong to no record, so the whole message is refused, its
  // 41 included. The log shows control bytes in caret form: 0x18 as ^X, 0x19 as ^Y.
  server->Callback(201, 1,
                   QStringLiteral("\x18"
                                  "41\x19\r\n"));
  EXPECT_TRUE(MainLogHas(QStringLiteral("\tVistrand, ProcessDataArrival(2-3-") + sCmd[4] +
                         QStringLiteral(") ??? ERROR, Unknown command=^X41^Y^M^J---")));
  // Proving that nothing comes uses up the whole timeout, hence the short one.
  EXPECT_FALSE(HasReplies(1, 100));
}

TEST_F(CommandChannelTest, UnknownCodeIsAnsweredWithItsOwnCodeAndNK) {
  client->SendRecord({"41"});
  ASSERT_EQ(Replies(1).size(), 1);
  client->SendRecord({"45"});
  EXPECT_EQ(Replies(1), QList<QByteArray>{"\x18"
                                          "45\x1aNK\x19"});
  EXPECT_TRUE(MainLogHas(QStringLiteral("Vistrand, ProcessDataArrival(2-3-") + sCmd[4] +
                         QStringLiteral(") ??? ERROR, unknown command code=45, Index=")));
}

TEST_F(CommandChannelTest, AClientRepeatingAnUnknownCodeIsLoggedOnceAndAnsweredEveryTime) {
  constexpr int kRecords = 30;
  for (int i = 0; i < kRecords; ++i) client->SendRecord({"45"});
  const QList<QByteArray> answers = Replies(kRecords);
  ASSERT_EQ(answers.size(), kRecords);
  for (const QByteArray& answer : answers)
    EXPECT_EQ(answer, QByteArray("\x18"
                                 "45\x1aNK\x19"));
  const QStringList lines = mainLogLines().filter(QStringLiteral("unknown command code=45"));
  EXPECT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
}

TEST_F(CommandChannelTest, NonNumericCodeIsLoggedAndTheRestOfTheMessageSkipped) {
  // The first record's code is not a number. The 41 after it would be answered on its own, so
  // silence shows that the rest of the message was dropped.
  server->Callback(201, 1,
                   QStringLiteral("\x18"
                                  "x\x19\x18"
                                  "41\x19"));
  EXPECT_TRUE(MainLogHas(QStringLiteral("??? Vistrand, ProcessDataArrival-2-3-") + sCmd[4] +
                         QStringLiteral("() ??? ERROR, Line: ")));
  EXPECT_FALSE(HasReplies(1, 100));
}

TEST_F(CommandChannelTest, OtherEventTypesAreOnlyTraced) {
  server->Callback(202, 1, QStringLiteral("127.0.0.1:5000"));
  EXPECT_TRUE(MainLogHas(
      QStringLiteral("Vistrand, Callback() iEventType=202, iEventID=1, sEventDescription=127.0.0.1:5000")));
  EXPECT_FALSE(HasReplies(1, 50));
}

TEST_F(CommandChannelTest, EventRecordReachesEveryClient) {
  auto second = ConnectedClient(server->ServerPort());
  ASSERT_TRUE(second);
  // This is a reference to the shared event record. IDVR_DVRSendEvent takes no arguments, so the
  // record must be filled in before the call.
  DvrEventRecord& event = UDTDVREvent();
  event.EventID = 10322;
  event.DataTime = QStringLiteral("2024/01/02 03:04:05");
  event.DVRName = QStringLiteral("Lobby");
  server->IDVR_DVRSendEvent();
  const QByteArray expected = EventRecordText(event);
  EXPECT_TRUE(WaitUntil([&] {
    // Sorts new arrivals into events without waiting for any reply.
    HasReplies(0, 0);
    return events.contains(expected);
  }));
  QList<QByteArray> atSecond;
  EXPECT_TRUE(WaitUntil([&] {
    // Adds to what earlier looks brought, since the event may arrive after other records.
    atSecond += second->TakeRecords();
    return atSecond.contains(expected);
  }));
  EXPECT_TRUE(MainLogHas(QStringLiteral("Vistrand, IDVR_DVRSendEvent(2-3-") + sCmd[4] +
                         QStringLiteral(") sTemp=^X44^Z10322")));
}

TEST_F(CommandChannelTest, EventWithoutSocketComponentIsLogged) {
  server->DeviceFormClose();
  server->IDVR_DVRSendEvent();
  EXPECT_TRUE(MainLogHas(QStringLiteral("\tVistrand, IDVR_DVRSendEvent(2-3-") + sCmd[4] +
                         QStringLiteral(") oSocket Is Nothing")));
}

TEST_F(CommandChannelTest, EventsWithoutSocketComponentAreLoggedAFewTimesAMinute) {
  // A DVR reporting on while its window closes must not write a line per event.
  server->DeviceFormClose();
  for (int i = 0; i < 50; ++i) server->IDVR_DVRSendEvent();
  EXPECT_EQ(mainLogLines().filter(QStringLiteral("oSocket Is Nothing")).size(), LimitedLog::kFirstLines);
}

}  // namespace
}  // namespace vistrand::test
