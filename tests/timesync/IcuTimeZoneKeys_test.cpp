/*
 * Checks the time-zone data built from ICU in the shape of registry keys, and the helpers that
 * find the system's own zone. The first group of tests shares one generated tree, reads zones back
 * out of it as records and compares bias, rule dates and names. The later tests go through the
 * default source into the process-wide table, from the TZ variable to a zone name, and from single
 * ICU rules to record dates.
 */
#include "timesync/IcuTimeZoneKeys.h"

#include <gtest/gtest.h>
#include <unicode/ucal.h>

#include "foundation/Clock.h"
#include "timesync/IcuZoneRule.h"
#include "timesync/SystemTimeZone.h"
#include "timesync/TimeZoneConversion.h"
#include "timesync/TimeZoneFixture.h"
#include "timesync/TimeZoneList.h"
#include "timesync/TimeZoneRegistryKeys.h"
#include "timesync/TimeZoneState.h"

namespace vistrand {
namespace {

using test::At;
using test::Yearly;
using IcuTimeZoneKeysTest = test::TimeZoneFixture;

// The tree is built once and shared by the whole suite, so a test may read it but must not change
// it. The base fixture still resets the process-wide table around each test.
class GeneratedZonesTest : public test::TimeZoneFixture {
 protected:
  // The moment is passed in instead of taken from the clock, so the rules don't depend on the day
  // the tests run.
  static void SetUpTestSuite() { registry_ = new RegistryTree(IcuTimeZoneKeys(At(2024, 6, 15, 12))); }
  static void TearDownTestSuite() { delete registry_; }
  static UDTTimeZone Generated(const QString& windowsId) {
    return GetRegValueLTZI(*registry_, kTimeZonesKeyNT + u'\\' + windowsId);
  }
  static RegistryTree* registry_;
};
RegistryTree* GeneratedZonesTest::registry_ = nullptr;

TEST_F(GeneratedZonesTest, NewYorkHasTheUnitedStatesRules) {
  const UDTTimeZone zone = Generated(QStringLiteral("Eastern Standard Time"));
  // Bias is the number of minutes to add to local time to reach UTC, so zones west of Greenwich
  // are positive. DaylightBias is added to it while daylight time is in force.
  EXPECT_EQ(zone.TZI.Bias, 300);
  EXPECT_EQ(zone.TZI.StandardBias, 0);
  EXPECT_EQ(zone.TZI.DaylightBias, -60);
  EXPECT_EQ(zone.TZI.DaylightDate, Yearly(3, 0, 2, 2));   // second Sunday of March, 02:00
  EXPECT_EQ(zone.TZI.StandardDate, Yearly(11, 0, 1, 2));  // first Sunday of November, 02:00
  EXPECT_EQ(zone.Display, QStringLiteral("(GMT-05:00) Eastern Time (New York)"));
  EXPECT_EQ(zone.Std, QStringLiteral("Eastern Standard Time"));
  EXPECT_EQ(zone.Dlt, QStringLiteral("Eastern Daylight Time"));
  // In July 300 - 60 = 240 minutes are taken off, so 12:00 UTC reads 08:00; in December the full
  // 300 give 07:00.
  EXPECT_EQ(UTCToLocalDate(At(2024, 7, 1, 12), zone), At(2024, 7, 1, 8));
  EXPECT_EQ(UTCToLocalDate(At(2024, 12, 1, 12), zone), At(2024, 12, 1, 7));
}

TEST_F(GeneratedZonesTest, RulesGivenInUniversalTimeBecomeLocalWallTime) {
  // Europe changes at 01:00 UTC on the last Sundays of March and October.
  const UDTTimeZone zone = Generated(QStringLiteral("W. Europe Standard Time"));
  EXPECT_EQ(zone.TZI.Bias, -60);
  // 01:00 UTC plus the 60 minutes of standard offset is 02:00 on the wall. The autumn change comes
  // while daylight time still adds another 60, hence 03:00 on the next line.
  EXPECT_EQ(zone.TZI.DaylightDate, Yearly(3, 0, 5, 2));
  EXPECT_EQ(zone.TZI.StandardDate, Yearly(10, 0, 5, 3));
  EXPECT_EQ(zone.Display.left(12), QStringLiteral("(GMT+01:00) "));
}

TEST_F(GeneratedZonesTest, ASouthernZoneSavesDaylightOverTheTurnOfTheYear) {
  const UDTTimeZone zone = Generated(QStringLiteral("AUS Eastern Standard Time"));
  EXPECT_EQ(zone.TZI.Bias, -600);
  EXPECT_EQ(zone.TZI.DaylightBias, -60);
  EXPECT_EQ(zone.TZI.DaylightDate, Yearly(10, 0, 1, 2));
  EXPECT_EQ(zone.TZI.StandardDate, Yearly(4, 0, 1, 3));
  // The start month (10) is later than the end month (4), so the daylight period wraps over New
  // Year and 1 January must count as inside it.
  EXPECT_TRUE(IsDayLight(At(2025, 1, 1, 12), zone));
  EXPECT_FALSE(IsDayLight(At(2024, 7, 1, 12), zone));
}

TEST_F(GeneratedZonesTest, ZonesWithoutDaylightSavingHaveEmptyDates) {
  for (const auto& [windowsId, bias, display] :
       {std::tuple{"Tokyo Standard Time", -540, "(GMT+09:00) "},
        std::tuple{"India Standard Time", -330, "(GMT+05:30) "}, std::tuple{"UTC", 0, "(GMT) "},
        std::tuple{"Dateline Standard Time", 720, "(GMT-12:00) "}}) {
    const UDTTimeZone zone = Generated(QString::fromLatin1(windowsId));
    EXPECT_EQ(zone.TZI.Bias, bias) << windowsId;
    // A default SystemTime stands for "no transition"; both dates must be empty together.
    EXPECT_EQ(zone.TZI.DaylightDate, SystemTime()) << windowsId;
    EXPECT_EQ(zone.TZI.StandardDate, SystemTime()) << windowsId;
    EXPECT_TRUE(zone.Display.startsWith(QLatin1String(display))) << zone.Display.toStdString();
    // The prefix alone would pass the check above, so a name has to follow the offset.
    EXPECT_GT(zone.Display.size(), qstrlen(display)) << windowsId;
  }
}

TEST_F(GeneratedZonesTest, EveryWindowsZoneIsAKeyWhoseStdIsItsName) {
  const QString root = kTimeZonesKeyNT;
  int keys = 0;
  // The name lookup yields an empty result past the last index, which ends the loop.
  for (int i = 0; registry_->subKeyName(root, i); ++i, ++keys) {
    const QString name = *registry_->subKeyName(root, i);
    const UDTTimeZone zone = Generated(name);
    EXPECT_EQ(zone.Std, name);
    EXPECT_TRUE(zone.Display.startsWith(QLatin1String("(GMT"))) << name.toStdString();
    // The two dates are equal only when both are empty, so dates without a saving fail here, and
    // so does a saving without dates.
    EXPECT_EQ(zone.TZI.DaylightDate == zone.TZI.StandardDate, zone.TZI.DaylightBias == 0)
        << name.toStdString();
  }
  // Without this count an empty tree would pass, since the loop would check nothing.
  EXPECT_GT(keys, 100);
}

TEST_F(IcuTimeZoneKeysTest, TheDefaultSourceFindsTheSystemsZone) {
  const test::ScopedEnvironment tz("TZ", "America/New_York");
  SetLocalClock([] { return At(2024, 6, 15, 12); });
  ASSERT_TRUE(GetTimeZoneList());
  const auto& state = TimeZones();
  EXPECT_GT(state.TimeZoneList.size(), 100u);
  EXPECT_EQ(state.LocalMachineTimeZone.Std, QStringLiteral("Eastern Standard Time"));
  EXPECT_EQ(state.TimeZoneList[static_cast<std::size_t>(state.indexLocalMachineTimeZone)].Std,
            QStringLiteral("Eastern Standard Time"));
  // The table is ordered by offset. A plain text sort would put "(GMT+" ahead of "(GMT-", because
  // '+' comes before '-' in ASCII.
  EXPECT_TRUE(state.TimeZoneList.front().Display.startsWith(QLatin1String("(GMT-12:00)")));
}

// A leading colon and a zoneinfo path, with or without "posix/", are stripped to the bare zone
// name, and an empty TZ means UTC. An unknown name is passed on as it stands but has no Windows
// name.
TEST_F(IcuTimeZoneKeysTest, TheSystemsZoneComesFromTZ) {
  const struct {
    const char* tz;
    const char* zoneId;
    const char* windowsId;
  } cases[] = {
      {"America/New_York", "America/New_York", "Eastern Standard Time"},
      {":Europe/Paris", "Europe/Paris", "Romance Standard Time"},
      {"", "UTC", "UTC"},
      {"/usr/share/zoneinfo/Asia/Tokyo", "Asia/Tokyo", "Tokyo Standard Time"},
      {"/usr/share/zoneinfo/posix/Australia/Sydney", "Australia/Sydney", "AUS Eastern Standard Time"},
      {"Nowhere/Special", "Nowhere/Special", ""},
  };
  for (const auto& c : cases) {
    const test::ScopedEnvironment tz("TZ", c.tz);
    EXPECT_EQ(SystemTimeZoneId(), QString::fromLatin1(c.zoneId)) << c.tz;
    EXPECT_EQ(WindowsZoneId(SystemTimeZoneId()), QString::fromLatin1(c.windowsId)) << c.tz;
  }
}

struct RuleCase {
  const char* what;
  icu::DateTimeRule rule;
  // Daylight saving in force just before the change, in milliseconds: 0 for a start rule, one hour
  // for an end rule.
  std::int32_t savingsBefore;
  SystemTime expected;
};

TEST_F(IcuTimeZoneKeysTest, IcuRulesBecomeRecordDatesInLocalWallTime) {
  constexpr int hour = 3600000;
  using R = icu::DateTimeRule;
  SystemTime onDay = Yearly(4, 6, 5, 2);  // 5 April 2025 is a Saturday
  // A year that is set turns the record into a day-of-month date, so the 5 above means 5 April and
  // not "last week".
  onDay.year = 2025;
  SystemTime mondayAfterLast = Yearly(10, 1, 5, 1);   // 27 October 2025, after the last Sunday
  SystemTime sundayAfterThe5th = Yearly(3, 0, 2, 2);  // 9 March 2025, the second Sunday
  const RuleCase cases[] = {
      {"wall time", R(UCAL_MARCH, 2, UCAL_SUNDAY, 2 * hour, R::WALL_TIME), 0, Yearly(3, 0, 2, 2)},
      {"universal time, start", R(UCAL_MARCH, -1, UCAL_SUNDAY, 1 * hour, R::UTC_TIME), 0, Yearly(3, 0, 5, 2)},
      {"universal time, end", R(UCAL_OCTOBER, -1, UCAL_SUNDAY, 1 * hour, R::UTC_TIME), hour,
       Yearly(10, 0, 5, 3)},
      {"standard time, end", R(UCAL_NOVEMBER, 1, UCAL_SUNDAY, 1 * hour, R::STANDARD_TIME), hour,
       Yearly(11, 0, 1, 2)},
      {"on or after the 8th", R(UCAL_MARCH, 8, UCAL_SUNDAY, true, 2 * hour, R::WALL_TIME), 0,
       Yearly(3, 0, 2, 2)},
      {"on or after the 25th of October", R(UCAL_OCTOBER, 25, UCAL_SUNDAY, true, 3 * hour, R::WALL_TIME), 0,
       Yearly(10, 0, 5, 3)},
      {"on or before the 31st", R(UCAL_MARCH, 31, UCAL_SUNDAY, false, 2 * hour, R::WALL_TIME), 0,
       Yearly(3, 0, 5, 2)},
      {"on or after the 5th: its week in the year",
       R(UCAL_MARCH, 5, UCAL_SUNDAY, true, 2 * hour, R::WALL_TIME), 0, sundayAfterThe5th},
      {"a day of the month", R(UCAL_APRIL, 5, 2 * hour, R::WALL_TIME), 0, onDay},
      {"past midnight", R(UCAL_OCTOBER, -1, UCAL_SUNDAY, 23 * hour, R::UTC_TIME), hour, mondayAfterLast},
  };
  for (const auto& c : cases) {
    // Universal times gain the one-hour zone offset and the saving before the change; standard
    // times gain the saving only. The last case, 23:00 UTC on Sunday 26 October, becomes 01:00 on
    // Monday the 27th, so weekday and week must move along with the hour.
    EXPECT_EQ(IcuRuleToSystemTime(c.rule, 2025, hour, c.savingsBefore), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace vistrand
