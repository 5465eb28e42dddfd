/*
 * Checks the arithmetic between UTC, local time and other zones, using the made-up zones of the
 * fixture. Tables of cases cover finding a rule's date in a given year, deciding whether a local
 * time is daylight time, and converting in both directions, with most weight on the seconds around
 * a change. The last tests work on the process-wide table and its indexes, which
 * ConvertOtherTimeZone2 reads to pick the two zones and StoreTargetTimeZoneIndex sets from text.
 */
#include "timesync/TimeZoneConversion.h"

#include <gtest/gtest.h>

#include "foundation/FailureTrap.h"
#include "timesync/TimeZoneFixture.h"
#include "timesync/TimeZoneState.h"

namespace vistrand {
namespace {

using test::At;
using TimeZoneConversionTest = test::TimeZoneFixture;

struct WeekDayCase {
  // Weekdays count from 0 for Sunday; week runs from 1 to 5, where 5 means the last one in the
  // month.
  int year, month, dayOfWeek, week;
  QDate expected;
};

TEST_F(TimeZoneConversionTest, WeekDayToDateCountsWeekdaysAndTakesFiveAsTheLast) {
  // In March 2024 the first Sunday is the 3rd, so week 2 is 3 + 7 = 10 and week 5 is 3 + 28 = 31.
  // In February it is the 4th, and 4 + 28 = 32 lies past the month's end, so the answer falls back
  // to the 25th.
  const WeekDayCase cases[] = {
      {2024, 3, 0, 2, QDate(2024, 3, 10)},    // second Sunday
      {2024, 11, 0, 1, QDate(2024, 11, 3)},   // first Sunday
      {2024, 3, 0, 5, QDate(2024, 3, 31)},    // five Sundays: the fifth
      {2024, 2, 0, 5, QDate(2024, 2, 25)},    // four Sundays: the fourth is the last
      {2024, 2, 4, 5, QDate(2024, 2, 29)},    // leap day is the fifth Thursday
      {2023, 2, 3, 5, QDate(2023, 2, 22)},    // no 29th: the fourth Wednesday
      {2024, 13, 0, 1, QDate(1899, 12, 30)},  // no such month: the zero date
      {2024, 0, 0, 1, QDate(1899, 12, 30)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WeekDayToDate(c.year, c.month, c.dayOfWeek, c.week), c.expected)
        << c.year << "-" << c.month << " weekday " << c.dayOfWeek << " week " << c.week;
  }
}

struct DaylightCase {
  const char* what;
  UDTTimeZone zone;
  QDateTime local;
  bool expected;
};

// Daylight time lies strictly between the two moments: a reading equal to the start or to the end
// counts as standard time.
TEST_F(TimeZoneConversionTest, IsDayLightIsStrictAtBothTransitions) {
  // The year 2001 only marks these as day-of-month dates. The cases in 2030 show that it is not
  // compared with the year of the time being tested.
  const UDTTimeZone fixedDays = test::Zone(QStringLiteral("(GMT-03:00) Fixed"), QStringLiteral("Fixed"), 180,
                                           -60, test::OnDay(2001, 4, 20, 1), test::OnDay(2001, 9, 15, 1));
  const DaylightCase cases[] = {
      {"northern summer", test::HarborZone(), At(2024, 7, 1, 12), true},
      {"northern winter", test::HarborZone(), At(2024, 12, 1, 12), false},
      {"exactly at the start", test::HarborZone(), At(2024, 3, 10, 2), false},
      {"one second after the start", test::HarborZone(), At(2024, 3, 10, 2, 0, 1), true},
      {"one second before the end", test::HarborZone(), At(2024, 11, 3, 1, 59, 59), true},
      {"exactly at the end", test::HarborZone(), At(2024, 11, 3, 2), false},
      {"southern new year", test::AustralZone(), At(2024, 1, 1, 12), true},
      {"southern July", test::AustralZone(), At(2024, 7, 1, 12), false},
      {"southern start", test::AustralZone(), At(2024, 10, 6, 2), false},
      {"southern after the start", test::AustralZone(), At(2024, 10, 6, 2, 0, 1), true},
      {"southern before the end", test::AustralZone(), At(2024, 4, 7, 2, 59, 59), true},
      {"no daylight saving", test::SteadyZone(), At(2024, 7, 1, 12), false},
      {"day-of-month rule, any year", fixedDays, At(2030, 5, 1), true},
      {"day-of-month rule, at its start", fixedDays, At(2030, 4, 20, 1), false},
      {"day-of-month rule, after its end", fixedDays, At(2030, 9, 15, 1, 0, 1), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDayLight(c.local, c.zone), c.expected) << c.what;
}

struct ConversionCase {
  const char* what;
  UDTTimeZone zone;
  QDateTime utc;
  QDateTime local;
};

TEST_F(TimeZoneConversionTest, UTCAndLocalConvertByTheZonesRules) {
  // Austral in January adds 600 + 60 = 660 minutes, so 12:00 UTC reads 23:00. The times keep clear
  // of the repeated autumn hour, where one local reading belongs to two UTC moments and the way
  // back could not be checked.
  const ConversionCase cases[] = {
      {"northern summer", test::HarborZone(), At(2024, 7, 1, 12), At(2024, 7, 1, 8)},
      {"northern winter", test::HarborZone(), At(2024, 12, 1, 12), At(2024, 12, 1, 7)},
      {"southern summer", test::AustralZone(), At(2024, 1, 1, 12), At(2024, 1, 1, 23)},
      {"southern winter", test::AustralZone(), At(2024, 7, 1, 12), At(2024, 7, 1, 22)},
      {"across midnight", test::SteadyZone(), At(2024, 12, 31, 20), At(2025, 1, 1, 5)},
      {"eastern summer", test::MeridianZone(), At(2024, 7, 1, 12), At(2024, 7, 1, 14)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UTCToLocalDate(c.utc, c.zone), c.local) << c.what;
    EXPECT_EQ(LocalDateToUTC(c.local, c.zone), c.utc) << c.what;
  }
}

// The choice depends on standard time first: 06:30 UTC less 300 minutes is 01:30, before the 02:00
// start, so no hour is added. At 07:00:01 the standard reading is 02:00:01, past the start, and
// the added hour gives 03:00:01.
TEST_F(TimeZoneConversionTest, UTCNeverLandsInTheHourThatDaylightSavingSkips) {
  const struct {
    QDateTime utc, local;
  } cases[] = {
      {At(2024, 3, 10, 6), At(2024, 3, 10, 1)},
      {At(2024, 3, 10, 6, 30), At(2024, 3, 10, 1, 30)},  // not 02:30, which the clocks skip
      {At(2024, 3, 10, 6, 59, 59), At(2024, 3, 10, 1, 59, 59)},
      {At(2024, 3, 10, 7), At(2024, 3, 10, 2)},  // the start moment itself is standard time
      {At(2024, 3, 10, 7, 0, 1), At(2024, 3, 10, 3, 0, 1)},
      {At(2024, 11, 3, 5, 30), At(2024, 11, 3, 1, 30)},  // the repeated hour, first in daylight time
      {At(2024, 11, 3, 6), At(2024, 11, 3, 1)},          // the end moment is standard time
      {At(2024, 11, 3, 6, 30), At(2024, 11, 3, 1, 30)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UTCToLocalDate(c.utc, test::HarborZone()), c.local)
        << c.utc.toString(Qt::ISODate).toStdString();
  }
}

TEST_F(TimeZoneConversionTest, AnUnreadableDateGivesTheZeroDateAndALoggedError) {
  // A default QDateTime is invalid, and the caller gets the zero date back instead of an
  // exception.
  EXPECT_EQ(UTCToLocalDate(QDateTime(), test::HarborZone()), ZeroDate());
  EXPECT_EQ(ZeroDate(), At(1899, 12, 30));
  ASSERT_FALSE(mainLogLines().isEmpty());
  EXPECT_TRUE(mainLogLines().last().contains(QLatin1String("??? modTimeZone, UTCToLocalDate() ??? ERROR")));
}

class ConvertOtherTimeZoneTest : public test::TimeZoneFixture {
 protected:
  void SetUp() override {
    // The base class goes first because it resets the table; run afterwards, it would wipe the
    // zones set here.
    TimeZoneFixture::SetUp();
    TimeZones().TimeZoneList = {test::HarborZone(), test::MeridianZone(), test::AustralZone()};
    TimeZones().indexLocalMachineTimeZone = 0;
  }
  // ConvertOtherTimeZone2 changes its argument in place, so a copy is taken and returned, and the
  // caller's value stays as it was.
  QDateTime Converted(QDateTime d) {
    ConvertOtherTimeZone2(d);
    return d;
  }
};

TEST_F(ConvertOtherTimeZoneTest, ConvertsTheMachinesTimeIntoTheTargetZone) {
  TimeZones().indexToTimeZone = 1;
  // Between the two zones' spring changes the gap is five hours, otherwise six.
  EXPECT_EQ(Converted(At(2024, 3, 1, 12)), At(2024, 3, 1, 18));
  // Harbor has been on daylight time since 10 March, Meridian changes only on the 31st: 12:00 + 4
  // h = 16:00 UTC, + 1 h = 17:00.
  EXPECT_EQ(Converted(At(2024, 3, 20, 12)), At(2024, 3, 20, 17));
  EXPECT_EQ(Converted(At(2024, 7, 1, 12)), At(2024, 7, 1, 18));
  TimeZones().indexToTimeZone = 2;
  EXPECT_EQ(Converted(At(2024, 7, 1, 12)), At(2024, 7, 2, 2));
  // 12:00 + 5 h is 17:00 UTC, and Austral's 11 summer hours carry it to 04:00 the next day.
  EXPECT_EQ(Converted(At(2024, 12, 1, 12)), At(2024, 12, 2, 4));
}

TEST_F(ConvertOtherTimeZoneTest, ANegativeTargetIsTheMachinesZoneAndLeavesTimesAwayFromTheHourAlone) {
  TimeZones().indexLocalMachineTimeZone = 0;
  TimeZones().indexToTimeZone = -1;
  // The time goes to UTC and back through the same zone, so these readings must survive the round
  // trip, even 01:30 in the repeated hour, which is taken as daylight time both ways.
  for (const QDateTime& d : {At(2024, 3, 10, 1, 59, 59), At(2024, 3, 10, 2), At(2024, 3, 10, 3, 0, 1),
                             At(2024, 11, 3, 1, 30), At(2024, 11, 3, 2, 30), At(2024, 7, 4, 9, 15)}) {
    EXPECT_EQ(Converted(d), d) << d.toString(Qt::ISODate).toStdString();
  }
  // The call replaces the negative index in the shared state with the machine's own, so later
  // calls see 0.
  EXPECT_EQ(TimeZones().indexToTimeZone, 0);
  // 02:30 on the spring day is a reading no clock shows; it stands for 01:30 standard time.
  EXPECT_EQ(Converted(At(2024, 3, 10, 2, 30)), At(2024, 3, 10, 1, 30));
}

TEST_F(ConvertOtherTimeZoneTest, AnIndexOutsideTheTableIsLoggedAndLeavesTheTimeUnchanged) {
  // The table holds three zones, so 3 is the first index past its end.
  for (const std::int16_t target : {std::int16_t(3), std::int16_t(200)}) {
    TimeZones().indexToTimeZone = target;
    EXPECT_EQ(Converted(At(2024, 7, 1, 12)), At(2024, 7, 1, 12));
    EXPECT_TRUE(
        mainLogLines().last().contains(QLatin1String("??? modTimeZone, ConvertOtherTimeZone2() ??? ERROR")));
  }
  // With no zones at all, even index 0 is out of range.
  TimeZones().TimeZoneList.clear();
  TimeZones().indexToTimeZone = 0;
  EXPECT_EQ(Converted(At(2024, 7, 1, 12)), At(2024, 7, 1, 12));
}

// The cases build on each other: a refused text leaves the index alone, so the last two rows still
// expect the 2 stored by "2.5".
TEST_F(TimeZoneConversionTest, TheZoneChoiceTakesNumericTextsOnly) {
  struct {
    const char* text;
    bool stored;
    std::int16_t index;
  } const cases[] = {{"12", true, 12}, {" 7 ", true, 7},  {"-1", true, -1},
                     {"2.5", true, 2}, {"abc", false, 2}, {"", false, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(StoreTargetTimeZoneIndex(QString::fromLatin1(c.text)), c.stored) << c.text;
    EXPECT_EQ(TimeZones().indexToTimeZone, c.index) << c.text;
  }
  // 70000 is numeric but exceeds the 16-bit limit of 32767, so it throws instead of returning
  // false, and the stored index stays.
  EXPECT_THROW(StoreTargetTimeZoneIndex(QStringLiteral("70000")), Failure);
  EXPECT_EQ(TimeZones().indexToTimeZone, 2);
}

}  // namespace
}  // namespace vistrand
