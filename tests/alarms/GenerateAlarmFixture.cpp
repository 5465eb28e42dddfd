/*
 * Sets up and takes down what the generate-alarm tests share. SetUp fixes the clock and builds the
 * queue on the recording window; OpenDatabase is a separate step, because the test class picks the
 * backend. TearDown undoes the process-wide state, so that no test sees the rest of another.
 */
#include "alarms/GenerateAlarmFixture.h"

#include "foundation/Clock.h"
#include "foundation/LogSwitches.h"
#include "hostdb/DatabaseAdministration.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/HostDatabaseWorkers.h"
#include "wsprotocol/DvrEventRecord.h"

namespace vistrand::test {

void GenerateAlarmFixture::SetUp() {
  ProgramFolderFixture::SetUp();
  Switches().DebugFlags = kDebugFlagAllLevels;
  Switches().ServerLogLevel = 8;
  Switches().blnUnattended = true;
  // Reads the member at each call, so a test moves the time by assigning to now.
  SetLocalClock([this] { return now; });
  queue = std::make_unique<GenerateAlarmQueue>(window);
}

void GenerateAlarmFixture::TearDown() {
  // The queue goes first, while the database state still stands; that state in turn lets go of its
  // connection and outbox before the scratch database is removed.
  queue.reset();
  SetMonotonicClock({});
  Database() = {};
  scratch.reset();
  UDTDVREvent() = DvrEventRecord{};
  ProgramFolderFixture::TearDown();
}

void GenerateAlarmFixture::OpenDatabase(DatabaseKind kind) {
  scratch = std::make_unique<ScratchDatabase>(kind);
  VISTRAND_REQUIRE_DATABASE(*scratch);
  DatabaseAdministration admin(scratch->connectionString());
  // The tests read their rows back with AlarmRows(1), so the DVR must get ID 1.
  ASSERT_EQ(admin.AddDvr(QStringLiteral("127.0.0.1"), QStringLiteral("Lobby"), QStringLiteral("A100")), 1);
  auto connection = std::make_shared<DatabaseConnection>();
  ASSERT_TRUE(connection->Open(scratch->connectionString()));
  Database().oConnection = connection;
  StartHostDatabaseWorkers(scratch->connectionString());
}

bool GenerateAlarmFixture::Queue(std::int16_t camera, std::int16_t duration, const QString& name,
                                 const QString& user) {
  return queue->QueueGenerateAlarmCommand(1, camera, duration, name, user, {}, {}, {});
}

QString GenerateAlarmFixture::TriggerStart(int channel) {
  return QStringLiteral(
             "<REQUEST>TriggerStart</REQUEST><VS>DVR1</VS><CHANNEL>%1</CHANNEL><FRAMERATE>30</FRAMERATE>")
      .arg(channel);
}

QString GenerateAlarmFixture::TriggerStop(int channel) {
  return QStringLiteral("<REQUEST>TriggerStop</REQUEST><VS>DVR1</VS><CHANNEL>%1</CHANNEL>").arg(channel);
}

}  // namespace vistrand::test
