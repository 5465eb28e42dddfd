/*
 * Starts one server with three connected workstations and sorts what each receives, so that tests
 * see replies and grants without event records. Pending moves new records into a backlog per
 * client; Ask and Arrived wait on it and take its contents, while NothingArrives only looks.
 */
#include "server/RecordedMaterialFixture.h"

#include "client/EventWait.h"
#include "dvr/DisplayWindows.h"
#include "foundation/Constants.h"

namespace vistrand::test {

void RecordedMaterialFixture::SetUp() {
  ServerFixture::SetUp();
  server = NewServerObject();
  ASSERT_TRUE(server);
  sCmd = Configuration(3);
  ASSERT_TRUE(Start(server, sCmd));
  window = DisplayWindowAt(3);
  ASSERT_TRUE(window);
  // Running timers would grant requests between the test's own ticks and upset its count of
  // checks.
  window->AlarmLists.TimerAlarmListQueue.stop();
  window->RetrieveVideo.TimerRetrieveVideoQueue.stop();
  for (int i = 0; i < 3; ++i) {
    ws.push_back(ConnectedClient(server->ServerPort()));
    ASSERT_TRUE(ws.back());
  }
}

QByteArray RecordedMaterialFixture::Record(const QList<QByteArray>& fields) {
  return ws::WorkstationClient::CommandRecord(fields);
}

QList<QByteArray>& RecordedMaterialFixture::Pending(ws::WorkstationClient& client) {
  QList<QByteArray>& pending = pending_[&client];
  for (QByteArray& record : client.TakeRecords())
    if (!ws::WorkstationClient::IsEventRecord(record)) pending.append(std::move(record));
  return pending;
}

QByteArray RecordedMaterialFixture::Ask(ws::WorkstationClient& client, const QList<QByteArray>& fields) {
  client.SendRecord(fields);
  if (!ws::WaitUntil([&] { return Pending(client).size() >= 1; })) return {};
  // A grant not yet collected would be counted here too; the text returned then equals no expected
  // reply.
  const QList<QByteArray> records = std::exchange(Pending(client), {});
  return records.size() == 1 ? records.first() : QByteArray("more than one record");
}

QList<QByteArray> RecordedMaterialFixture::Arrived(ws::WorkstationClient& client, int atLeast) {
  ws::WaitUntil([&] { return Pending(client).size() >= atLeast; });
  return std::exchange(Pending(client), {});
}

bool RecordedMaterialFixture::NothingArrives(ws::WorkstationClient& client) {
  // Silence for 100 ms counts as nothing; a record found here stays for the next call.
  return !ws::WaitUntil([&] { return Pending(client).size() > 0; }, 100);
}

}  // namespace vistrand::test
