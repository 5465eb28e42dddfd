/*
 * Checks how the synchronisation turns the machine's local time into a DVR's local time, one
 * second ahead, and what it logs on the way. A fake owner answers with fixed values, fails on
 * demand and records the calls made to it, while the fixture holds the local clock still and
 * supplies a table of two zones. Results are read mainly from the main log, with the time stamps
 * cut off. The last test builds the zone table from ICU and from a registry export instead.
 */
#include "timesync/DvrClockSync.h"

#include <gtest/gtest.h>

#include "foundation/Clock.h"
#include "foundation/FailureTrap.h"
#include "timesync/RegistryExportReader.h"
#include "timesync/TimeZoneConversion.h"
#include "timesync/TimeZoneFixture.h"
#include "timesync/TimeZoneList.h"
#include "timesync/TimeZoneState.h"

namespace vistrand {
namespace {

using test::At;

// Two switches make it fail: connected set to false makes the address and port raise, and an empty
// window makes the settings raise. The other answers stay the same in both states.
class FakeServerObject : public DvrClockOwner {
 public:
  QString ID() const override { return QStringLiteral("2-3-900"); }
  std::int16_t DVRCurrent() const override { return 3; }
  QString DVRName() const override { return QStringLiteral("Lobby DVR"); }
  QString DVRIP() const override { return QStringLiteral("10.1.1.20"); }
  QString FirstAddress() const override {
    if (!connected) Raise(QStringLiteral("Subscript out of range"));
    return QStringLiteral("10.1.1.21");
  }
  // Read as a signed 16-bit number, 40000 would show up as -25536 in the trace line that the tests
  // compare.
  std::uint16_t FirstPortUnit() const override {
    if (!connected) Raise(QStringLiteral("Subscript out of range"));
    return 40000;  // a port above the signed 16-bit range
  }
  TimeSyncSettings WindowTimeSyncSettings() const override {
    if (!window) Raise(QStringLiteral("Object variable not set"));
    return *window;
  }
  void SetCurrentDVR() override { ++currentCalls; }
  void SetTimeSyncInProcess(bool inProcess) override { inProcessChanges.push_back(inProcess); }

  bool connected = true;
  std::optional<TimeSyncSettings> window = TimeSyncSettings{true, 60, QStringLiteral("Harbor")};
  int currentCalls = 0;
  // Keeps the order of the changes, so a test can see that each start is followed by its end.
  std::vector<bool> inProcessChanges;
};

class DvrClockSyncTest : public test::TimeZoneFixture {
 protected:
  void SetUp() override {
    TimeZoneFixture::SetUp();
    // The tests compare whole logs, including the trace lines marked 8, so those have to be
    // written.
    WriteEveryTraceLevel();
    // Harbor gets index 0 and Meridian index 1; the tests refer to the zones by these numbers.
    TimeZones().TimeZoneList = {test::HarborZone(), test::MeridianZone()};
    TimeZones().indexLocalMachineTimeZone = 0;
  }
  void ClockAt(const QDateTime& now) {
    // Captures the time by value, and it never advances, so the expected texts can be exact to the
    // second.
    SetLocalClock([now] { return now; });
  }
  // The log lines without their time stamps ("03/10/2024 01:59:58 AM" and "-" or a tab).
  QStringList Messages() const {
    QStringList messages;
    // The stamp takes 22 characters and the separator one more, so the message starts at offset
    // 23.
    for (const QString& line : mainLogLines()) messages.append(line.mid(23));
    return messages;
  }

  // Must stay declared before sync, which is constructed with a reference to it.
  FakeServerObject server;
  DvrClockSync sync{server};
};

// The second is added before the zones are converted. 1:59:58 becomes 1:59:59, six hours behind
// the DVR, giving 7:59:59; at 3:00:00 the machine is in daylight time, only five hours behind,
// giving 8:00:01. On 30 March 21:00:01 plus five hours would be 2:00:01, which the DVR's own
// change turns into 3:00:01.
TEST_F(DvrClockSyncTest, TheLoggedDvrTimeFollowsBothZonesAcrossTheSpringChange) {
  // The machine's zone changes on 10 March at 02:00, the DVR's on 31 March at 02:00 of its own time.
  const struct {
    QDateTime now;
    const char* nowText;
    const char* dvrText;
    const char* dvrUSText;
  } cases[] = {
      {At(2024, 3, 10, 1, 59, 58), "3/10/2024 1:59:58 AM", "3/10/2024 7:59:59 AM", "03/10/2024 07:59:59 AM"},
      {At(2024, 3, 10, 3, 0, 0), "3/10/2024 3:00:00 AM", "3/10/2024 8:00:01 AM", "03/10/2024 08:00:01 AM"},
      {At(2024, 3, 30, 20, 59, 58), "3/30/2024 8:59:58 PM", "3/31/2024 1:59:59 AM", "03/31/2024 01:59:59 AM"},
      {At(2024, 3, 30, 21, 0, 0), "3/30/2024 9:00:00 PM", "3/31/2024 3:00:01 AM", "03/31/2024 03:00:01 AM"},
  };
  TimeZones().indexToTimeZone = 1;
  for (const auto& c : cases) {
    ClockAt(c.now);
    // Each round starts with no log, so Messages() holds only the lines of the synchronisation
    // just run.
    QFile::remove(MainLogPath());
    ASSERT_TRUE(sync.TimeSync());
    EXPECT_EQ(Messages(),
              (QStringList{
                  "8  Vistrand, TimeSync(2-3-900) m_DVRCurrent=3, sIP(0)=10.1.1.21, "
                  "iPortUnit(0)=40000, indexToTimeZone=1",
                  QStringLiteral("Vistrand, TimeSync(2-3-900) Lobby DVR(10.1.1.20), indexToTimeZone=1, "
                                 "Now=%1, OtherTimeZoneDate=%2")
                      .arg(QLatin1String(c.nowText), QLatin1String(c.dvrText)),
                  QStringLiteral("8  Vistrand, TimeSync(2-3-900) set ServerLocalTime %1 on Lobby "
                                 "DVR(10.1.1.20)")
                      .arg(QLatin1String(c.dvrUSText)),
                  "8  Vistrand, TimeSync(2-3-900) DONE",
              }))
        << c.nowText;
  }
  // One server object serves all four rounds, so the counts add up: one call to make the DVR
  // current and one true, false pair for each.
  EXPECT_EQ(server.currentCalls, 4);
  EXPECT_EQ(server.inProcessChanges, (std::vector<bool>{true, false, true, false, true, false, true, false}));
}

// An index of -1 stands for the machine's own zone: the log shows it as 0, the local index from
// SetUp. In US zones 1:30 on 3 November 2024 occurs twice, yet the result is still just one second
// later.
TEST_F(DvrClockSyncTest, TheMachinesOwnZoneGivesTheTimePlusOneSecond) {
  TimeZones().indexToTimeZone = -1;
  ClockAt(At(2024, 11, 3, 1, 30, 0));
  ASSERT_TRUE(sync.TimeSync());
  EXPECT_TRUE(Messages().contains(
      "Vistrand, TimeSync(2-3-900) Lobby DVR(10.1.1.20), indexToTimeZone=0, Now=11/3/2024 1:30:00 AM, "
      "OtherTimeZoneDate=11/3/2024 1:30:01 AM"))
      << Messages().join(u'\n').toStdString();
}

TEST_F(DvrClockSyncTest, AFailureIsLoggedWithTheDvrAndEndsTheSynchronisation) {
  server.connected = false;
  EXPECT_FALSE(sync.TimeSync());
  // The address is needed for the first trace line, so that line is never written and the error
  // stands alone.
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].startsWith(QLatin1String("??? Vistrand, TimeSync-2-3-900() ??? ERROR, Line: ")));
  // The parentheses are empty, although DVRIP() would still answer 10.1.1.20.
  EXPECT_TRUE(Messages()[0].endsWith(QLatin1String(", Subscript out of range at Lobby DVR()")));
  // The flag is cleared even though the failure came before it was set.
  EXPECT_EQ(server.inProcessChanges, std::vector<bool>{false});
}

TEST_F(DvrClockSyncTest, TheTriggerOnlyMakesTheDvrCurrentAndAnswersEmpty) {
  const QVariant result = sync.TimeSyncTrigger();
  EXPECT_FALSE(result.isValid());
  // An invalid QVariant also converts to false, so a caller that takes the answer as a bool sees
  // no success.
  EXPECT_FALSE(result.toBool());
  EXPECT_EQ(server.currentCalls, 1);
  EXPECT_TRUE(mainLogLines().isEmpty());
}

// The values passed in, 15 and False, appear only in the first line. The second shows the window's
// own 60 and True, so the update does not change them.
TEST_F(DvrClockSyncTest, ParameterUpdatesAreLoggedAndTheWindowsSettingsStay) {
  sync.UpdateTimeSyncParameters(15, false);
  EXPECT_EQ(Messages(),
            (QStringList{
                "8  Vistrand, UpdateTimeSyncParameters() blnTimeSyncEnabled=False, iTimeSyncInterval=15",
                "8  Vistrand, SynchronizeDVRClockPeriod() frmMain(3).blnTimeSyncEnabled=True, "
                "iTimeSyncInterval=60",
            }));
  EXPECT_EQ(server.currentCalls, 2);
}

// The failure is caught and logged inside the call, and it comes before the DVR is made current,
// hence the count of 0.
TEST_F(DvrClockSyncTest, WithoutAWindowThePeriodIsALoggedFailure) {
  server.window.reset();
  sync.SynchronizeDVRClockPeriod();
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].startsWith(QLatin1String("??? Vistrand, SynchronizeDVRClockPeriod() ??? ERROR")));
  EXPECT_EQ(server.currentCalls, 0);
}

TEST_F(DvrClockSyncTest, TheWindowsSettingsComeFromTheirThreeEntries) {
  const QString interval = QStringLiteral("30"), zone = QStringLiteral("Harbor Standard Time");
  // Only the exact text "1" enables the synchronisation; "01" does not, so the entry is compared
  // as text and not as a number.
  for (const auto& [entry, enabled] : {std::pair{"1", true}, {"true", false}, {"01", false}, {"", false}}) {
    const TimeSyncSettings settings =
        TimeSyncSettings::FromEntries(QString::fromLatin1(entry), interval, zone);
    EXPECT_EQ(settings.blnTimeSyncEnabled, enabled) << entry;
    EXPECT_EQ(settings.iTimeSyncInterval, 30);
    EXPECT_EQ(settings.TimeZone, zone);
  }
  // An interval that is no number raises a Failure instead of falling back to a default.
  EXPECT_THROW(TimeSyncSettings::FromEntries(QStringLiteral("1"), QStringLiteral("often"), zone), Failure);
}

// A workstation picks the DVR's zone by its index in the table built from either source.
TEST_F(DvrClockSyncTest, AZoneChosenByIndexGivesTheRightDvrTimeFromBothSources) {
  // Makes New York the machine's zone, which ICU lists as Eastern Standard Time; in the export the
  // matching entry is Harbor Standard Time.
  const test::ScopedEnvironment tz("TZ", "America/New_York");
  writeFile(QStringLiteral("site.reg"), [] {
    QFile file(test::TimeZoneFixture::FixturePath(QStringLiteral("time-zones.reg")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }());
  const struct {
    TimeZoneSourceSettings source;
    const char* machineStd;
    const char* targetStd;
  } sources[] = {
      {{TimeZoneSourceKind::Icu, QString()}, "Eastern Standard Time", "Romance Standard Time"},
      {{TimeZoneSourceKind::RegistryExport, QStringLiteral("site.reg")},
       "Harbor Standard Time",
       "Meridian Standard Time"},
  };
  for (const auto& source : sources) {
    // Starts each source from reset zone state, so the second round cannot pass on the table or
    // index of the first.
    ResetTimeZonesToProcessStart();
    TimeZones().sourceSettings = source.source;
    // Noon in New York is 16:00 UTC and 17:00 in Paris, so the DVR is five hours ahead instead of
    // the usual six, and the added second gives 5:00:01 PM.
    ClockAt(At(2024, 3, 20, 12, 0, 0));  // New York already in daylight time, Paris not yet
    ASSERT_TRUE(GetTimeZoneList());
    const auto& list = TimeZones().TimeZoneList;
    EXPECT_EQ(list[static_cast<std::size_t>(TimeZones().indexLocalMachineTimeZone)].Std,
              QLatin1String(source.machineStd));
    // The zone is looked up by name because its position depends on the source; the position found
    // is then stored as text.
    const auto target = std::find_if(list.begin(), list.end(), [&](const UDTTimeZone& zone) {
      return zone.Std == QLatin1String(source.targetStd);
    });
    ASSERT_NE(target, list.end());
    ASSERT_TRUE(StoreTargetTimeZoneIndex(QString::number(target - list.begin())));
    QFile::remove(MainLogPath());
    ASSERT_TRUE(sync.TimeSync());
    EXPECT_TRUE(mainLogLines().join(u'\n').contains(
        QLatin1String("Now=3/20/2024 12:00:00 PM, OtherTimeZoneDate=3/20/2024 5:00:01 PM")))
        << source.targetStd << "\n"
        << mainLogLines().join(u'\n').toStdString();
  }
}

}  // namespace
}  // namespace vistrand
