/*
 * Exercises the clock side of a server object: what a start logs about time synchronisation, what
 * TimeSync writes when it runs, and how these methods behave before a start. The tests create
 * server objects through the fixture, start them with a configuration whose index picks the window
 * slot, and read the outcome mostly from the main log. The zone table, the current DVR number and
 * the display windows are process-wide, so tests set or read them directly around the calls.
 */
#include <gtest/gtest.h>

#include <functional>

#include "dvr/DisplayWindows.h"
#include "dvr/frmDisplayTemplate.h"
#include "foundation/Clock.h"
#include "server/ServerFixture.h"
#include "server/ServerProcessState.h"
#include "timesync/TimeZoneState.h"

namespace vistrand::test {
namespace {

class DvrClockTest : public ServerFixture {
 protected:
  // Gives the position of the first line holding the text, or -1 when no line does, so a caller
  // must rule out -1 before reading positions as an order.
  qsizetype MainLogIndexOf(const QString& part) const {
    const QStringList lines = mainLogLines();
    for (qsizetype i = 0; i < lines.size(); ++i)
      if (lines[i].contains(part)) return i;
    return -1;
  }
  qsizetype MainLogCount(const QString& part) const {
    const QStringList lines = mainLogLines();
    return std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(part); });
  }
};

TEST_F(DvrClockTest, InitializeBuildsTheZoneTableThenReportsThePeriodicSynchronisation) {
  const auto server = NewServerObject();
  const QStringList sCmd = Configuration(3);
  ASSERT_TRUE(Start(server, sCmd));
  const std::size_t zones = TimeZones().TimeZoneList.size();
  EXPECT_GT(zones, 50u);

  const QString head = QStringLiteral("Vistrand, Initialize(2-3-") + sCmd[4] + QStringLiteral(") ");
  const qsizetype settings = MainLogIndexOf(
      head + QStringLiteral(", frmMain(3).blnTimeSyncEnabled=True, iTimeSyncInterval=60, TimeZone=Eastern "
                            "Standard Time"));
  const qsizetype period = MainLogIndexOf(QStringLiteral(
      "-8  Vistrand, SynchronizeDVRClockPeriod() frmMain(3).blnTimeSyncEnabled=True, iTimeSyncInterval=60"));
  const qsizetype done = MainLogIndexOf(head + QStringLiteral("Done, Initialize=True;"));
  // Checking this one position against -1 is enough: with settings at 0 or more, the two
  // comparisons below also fail when period or done is -1.
  ASSERT_GE(settings, 0);
  EXPECT_LT(settings, period);
  EXPECT_LT(period, done);

  // A second start reads the table again into the same places.
  ASSERT_TRUE(Start(server, sCmd));
  EXPECT_EQ(TimeZones().TimeZoneList.size(), zones);
}

TEST_F(DvrClockTest, TimeSyncLogsTheDvrTimeWithTheServerObjectsValues) {
  // The fixed clock makes the logged texts predictable: Now reads 10:20:30, and the time for the
  // DVR reads 10:20:31, one second later.
  SetLocalClock([] { return QDateTime(QDate(2024, 1, 15), QTime(10, 20, 30)); });
  const auto server = NewServerObject();
  const QStringList sCmd = Configuration(3);
  ASSERT_TRUE(Start(server, sCmd));
  // The first TimeSync line repeats this -1, while the second shows indexLocalMachineTimeZone, the
  // table entry used in its place.
  TimeZones().indexToTimeZone = -1;  // the machine's own zone

  EXPECT_TRUE(server->TimeSync());
  EXPECT_FALSE(server->blnTimeSyncInProcess());
  const QString head = QStringLiteral("Vistrand, TimeSync(2-3-") + sCmd[4] + QStringLiteral(") ");
  EXPECT_TRUE(
      MainLogHas(QStringLiteral("-8  ") + head +
                 QStringLiteral("m_DVRCurrent=3, sIP(0)=127.0.0.1, iPortUnit(0)=5000, indexToTimeZone=-1")));
  EXPECT_TRUE(
      MainLogHas(QStringLiteral("\t") + head + QStringLiteral("Lobby(127.0.0.1), indexToTimeZone=") +
                 QString::number(TimeZones().indexLocalMachineTimeZone) +
                 QStringLiteral(", Now=1/15/2024 10:20:30 AM, OtherTimeZoneDate=1/15/2024 10:20:31 AM")));
  EXPECT_TRUE(MainLogHas(QStringLiteral("-8  ") + head +
                         QStringLiteral("set ServerLocalTime 01/15/2024 10:20:31 AM on Lobby(127.0.0.1)")));
}

TEST_F(DvrClockTest, BeforeTheDvrIsSetUpTheClockMethodsFailIntoTheirLogs) {
  const auto server = NewServerObject();
  // Set to true beforehand, so that the false found after the call shows that a failing TimeSync
  // also clears the flag.
  server->SetblnTimeSyncInProcess(true);
  EXPECT_FALSE(server->TimeSync());  // Connect never filled the per-camera tables
  EXPECT_FALSE(server->blnTimeSyncInProcess());
  EXPECT_TRUE(MainLogHas(QStringLiteral("??? Vistrand, TimeSync-() ??? ERROR, Line: ")));
  // With the table unfilled even subscript 0 is out of range, and the brackets are empty because
  // no start has given the object an identity.
  EXPECT_TRUE(MainLogHas(QStringLiteral(", Subscript out of range: sIP(0) at ()")));

  server->SynchronizeDVRClockPeriod();  // no window yet
  EXPECT_TRUE(MainLogHas(QStringLiteral("??? Vistrand, SynchronizeDVRClockPeriod() ??? ERROR, Line: ")));
  EXPECT_TRUE(MainLogHas(QStringLiteral(", Object variable not set: frmMain(0)")));
}

TEST_F(DvrClockTest, EveryClockMethodMakesItsDvrTheCurrentOne) {
  const auto five = NewServerObject();
  const auto three = NewServerObject();
  ASSERT_TRUE(Start(five, Configuration(5)));
  ASSERT_TRUE(Start(three, Configuration(3)));
  const std::vector<std::pair<const char*, std::function<void()>>> calls{
      {"TimeSync", [&] { EXPECT_TRUE(five->TimeSync()); }},
      {"TimeSyncTrigger", [&] { EXPECT_FALSE(five->TimeSyncTrigger().isValid()); }},
      {"UpdateTimeSyncParameters", [&] { five->UpdateTimeSyncParameters(15, false); }},
      {"SynchronizeDVRClockPeriod", [&] { five->SynchronizeDVRClockPeriod(); }},
  };
  for (const auto& [name, call] : calls) {
    // Put back to 3 before each call, because the call before has left 5 there; without this a
    // method that does not set the number would pass unnoticed.
    ServerProcess().g_DVRCurrent = 3;
    call();
    EXPECT_EQ(ServerProcess().g_DVRCurrent, 5) << name;
  }
}

TEST_F(DvrClockTest, UpdateTimeSyncParametersOnlyLogsItsArguments) {
  const auto server = NewServerObject();
  ASSERT_TRUE(Start(server, Configuration(3)));
  const QString period = QStringLiteral(
      "-8  Vistrand, SynchronizeDVRClockPeriod() frmMain(3).blnTimeSyncEnabled=True, iTimeSyncInterval=60");
  // The start has written this line once. The update below brings a second one that still says
  // True and 60, although it was given false and 15.
  ASSERT_EQ(MainLogCount(period), 1);
  server->UpdateTimeSyncParameters(15, false);
  EXPECT_TRUE(MainLogHas(QStringLiteral(
      "-8  Vistrand, UpdateTimeSyncParameters() blnTimeSyncEnabled=False, iTimeSyncInterval=15")));
  EXPECT_EQ(MainLogCount(period), 2);  // the window keeps what Initialize gave it
  EXPECT_TRUE(DisplayWindowAt(3)->blnTimeSyncEnabled);
  EXPECT_EQ(DisplayWindowAt(3)->iTimeSyncInterval, 60);
}

}  // namespace
}  // namespace vistrand::test
