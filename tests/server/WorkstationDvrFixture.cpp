/*
 * Brings up a host database, a simulated DVR, a server object and a logged-in workstation client,
 * in that order, and gives tests the means to send commands and wait for what comes back.
 * Everything the client receives passes through Collect, which sorts it into a reply list and an
 * event list; the waiting and taking methods call it first and then look at those lists.
 */
#include "server/WorkstationDvrFixture.h"

#include "client/EventWait.h"
#include "dvr/DisplayWindows.h"
#include "foundation/Clock.h"
#include "foundation/Constants.h"
#include "hostdb/DatabaseAdministration.h"

namespace vistrand::test {

using ws::WaitUntil;

// The scratch database is made before the base SetUp, so that ConnectionString() names it from
// there on.
void WorkstationDvrFixture::SetUp() {
  scratch_ = std::make_unique<ScratchDatabase>(kind_);
  VISTRAND_REQUIRE_DATABASE(*scratch_);
  ServerFixture::SetUp();
  DatabaseAdministration admin(ConnectionString());
  const QString names[] = {QStringLiteral("Entrance"), QStringLiteral("Yard"), QStringLiteral("Stairs"),
                           QStringLiteral("Lobby door")};
  // Cameras count from 0 but their addresses from 1: camera 3, the Lobby door, has the address
  // ending in CAM-004.
  for (int i = 0; i < 4; ++i)
    admin.AddCamera(dvrId, i, names[i], QStringLiteral("ADDR-7-CAM-00") + QString::number(i + 1));
  PrepareHostDatabase(*scratch_);
  // A fatal failure inside PrepareHostDatabase leaves only that function, so SetUp has to look for
  // it and stop here itself.
  if (HasFatalFailure()) return;
  SetLocalClock([this] { return now; });

  DvrSimulatorSettings settings = DvrSettings();
  settings.keepAliveMs = 0;
  dvr = std::make_unique<DvrSimulator>(settings);
  ASSERT_TRUE(dvr->listen());
  server = NewServerObject();
  sCmd = Configuration(3);
  sCmd[2] = sCmd[3] = QString::number(dvr->port());
  ASSERT_TRUE(Start(server, sCmd));
  client = ConnectedClient(server->ServerPort());
  ASSERT_TRUE(client);
  // Logged in, and event polling switched on (the DVR has answered it).
  ASSERT_TRUE(WaitUntil([&] {
    return Window().DvrConnected() && dvr->requests().join(u'\n').contains(QStringLiteral("EventPolling"));
  }));
  // The event is taken out as well as checked, so that a test's own WaitForEvents(1) is not met by
  // it.
  ASSERT_TRUE(WaitForEvents(1));  // 10322, the connection accepted
  ASSERT_EQ(EventFields(TakeEvents().first()).value(1), QStringLiteral("10322"));
  ASSERT_TRUE(WaitUntil(
      [&] { return dvr->reportEvent(QStringLiteral("Motion"), 1, QStringLiteral("Detected")) > 0; }));
  // That report is the DVR's last text: once the window has it, nothing the DVR sent is still on
  // its way, and a test that holds the ring sees only the reports it makes.
  ASSERT_TRUE(
      WaitUntil([&] { return Window().sResponseData.contains(QStringLiteral("<TYPE>Motion</TYPE>")); }));
}

// The client goes first; the DVR and the database stay until the base TearDown has run.
void WorkstationDvrFixture::TearDown() {
  client.reset();
  ServerFixture::TearDown();
  dvr.reset();
  scratch_.reset();
}

QString WorkstationDvrFixture::ConnectionString() const {
  return scratch_ ? scratch_->connectionString() : ServerFixture::ConnectionString();
}

frmDisplayTemplate& WorkstationDvrFixture::Window() const {
  const auto window = DisplayWindowAt(3);
  if (!window) throw std::runtime_error("no display window 3");
  return *window;
}

void WorkstationDvrFixture::Collect() {
  for (QByteArray& record : client->TakeRecords())
    (ws::WorkstationClient::IsEventRecord(record) ? events_ : replies_).append(std::move(record));
}

// Replies left from earlier are dropped first, so the record returned came in after this call;
// events are kept. A wait that runs out gives an empty array.
QByteArray WorkstationDvrFixture::Command(const QList<QByteArray>& fields) {
  Collect();
  replies_.clear();
  client->SendRecord(fields);
  if (!WaitUntil([&] {
        Collect();
        return !replies_.isEmpty();
      }))
    return {};
  return replies_.takeFirst();
}

QList<QByteArray> WorkstationDvrFixture::TakeReplies() {
  Collect();
  return std::exchange(replies_, {});
}

QList<QByteArray> WorkstationDvrFixture::TakeEvents() {
  Collect();
  return std::exchange(events_, {});
}

bool WorkstationDvrFixture::WaitForEvents(int count) {
  return WaitUntil([&] {
    Collect();
    return events_.size() >= count;
  });
}

// Earlier requests count too, so text must be something the DVR has not received before.
bool WorkstationDvrFixture::WaitForRequest(const QString& text) {
  return WaitUntil([&] { return dvr->requests().join(u'\n').contains(text); });
}

void WorkstationDvrFixture::QueueTick() { Window().GenerateAlarms.TimerGenerateAlarmQueue_Timer(); }

void WorkstationDvrFixture::DurationElapses() { Window().GenerateAlarms.TimerAlarmDuration_Timer(); }

QStringList WorkstationDvrFixture::EventFields(const QByteArray& record) {
  return QString::fromLatin1(record.mid(1, record.size() - 2)).split(QChar::fromLatin1(kFieldSeparator));
}

}  // namespace vistrand::test
