/*
 * Checks SortList, which orders the shared zone table by the offset written in the display texts
 * and finds the machine's own zone in it. The table is both input and output: a test fills
 * TimeZones().TimeZoneList, calls SortList and reads the same list again. In these tests the
 * registry tree supplies the name of the machine's zone, and the index found counts positions in
 * the sorted list.
 */
#include "timesync/TimeZoneSort.h"

#include <gtest/gtest.h>

#include "timesync/TimeZoneFixture.h"
#include "timesync/TimeZoneList.h"
#include "timesync/TimeZoneRegistryKeys.h"
#include "timesync/TimeZoneState.h"

namespace vistrand {
namespace {

using TimeZoneSortTest = test::TimeZoneFixture;

RegistryTree MachineZoneNamed(const QString& name) {
  RegistryTree registry;
  registry.setValue(kTimeZoneInformationKey, kTimeZoneKeyNameValue, RegistryValue::Text(name));
  return registry;
}

// Sorts in place through the shared table. The zones all get the same third argument, so only the
// texts can decide the order, and the empty registry names no machine zone.
QStringList SortedDisplays(const QStringList& displays) {
  auto& list = TimeZones().TimeZoneList;
  list.clear();
  for (const QString& display : displays) list.push_back(test::Zone(display, display, 0));
  EXPECT_TRUE(SortList(RegistryTree()));
  QStringList sorted;
  for (const auto& zone : list) sorted.append(zone.Display);
  return sorted;
}

TEST_F(TimeZoneSortTest, WestThenZeroThenEastAndNamesWithinAnOffset) {
  // With a plus zone present, the zero-offset zones stand between west and east. The prefix
  // "(GMT-05:00) " takes 12 characters, so the name starts at position 13; a comparison that minds
  // case would put HARBOR C before Harbor A.
  const struct {
    const char* what;
    QStringList displays;
    QStringList expected;
  } cases[] = {
      {"four offsets",
       {"(GMT-05:00) Harbor", "(GMT) Lowland", "(GMT+01:00) Meridian", "(GMT-08:00) Coastal"},
       {"(GMT-08:00) Coastal", "(GMT-05:00) Harbor", "(GMT) Lowland", "(GMT+01:00) Meridian"}},
      {"a table of our own",
       {"(GMT+05:45) Summit", "(GMT) Lowland", "(GMT+13:00) Atoll", "(GMT-12:00) Dateline West",
        "(GMT+05:30) Monsoon", "(GMT) Channel Isles", "(GMT-03:30) Cape Fog", "(GMT+01:00) meridian north",
        "(GMT+01:00) Meridian central", "(GMT-01:00) Isles", "(GMT+10:00) Austral"},
       {"(GMT-12:00) Dateline West", "(GMT-03:30) Cape Fog", "(GMT-01:00) Isles", "(GMT) Channel Isles",
        "(GMT) Lowland", "(GMT+01:00) Meridian central", "(GMT+01:00) meridian north", "(GMT+05:30) Monsoon",
        "(GMT+05:45) Summit", "(GMT+10:00) Austral", "(GMT+13:00) Atoll"}},
      {"same offset: names from position 13 without regard to case",
       {"(GMT-05:00) harbor b", "(GMT-05:00) Harbor A", "(GMT-05:00) HARBOR C"},
       {"(GMT-05:00) Harbor A", "(GMT-05:00) harbor b", "(GMT-05:00) HARBOR C"}},
      {"no plus zones: the zero-offset zones go to the front",
       {"(GMT-02:00) Ridge", "(GMT) Lowland"},
       {"(GMT) Lowland", "(GMT-02:00) Ridge"}},
      {"one zone", {"(GMT) Lowland"}, {"(GMT) Lowland"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SortedDisplays(c.displays), c.expected) << c.what;
}

class MachineZoneSearchTest : public test::TimeZoneFixture {
 protected:
  void SetUp() override {
    TimeZoneFixture::SetUp();
    // Meridian stands at 2 here and at 1 after the sort, so an index taken from the unsorted list
    // would be noticed.
    TimeZones().TimeZoneList = {test::AustralZone(), test::HarborZone(), test::MeridianZone(),
                                test::SteadyZone()};
    TimeZones().blnWindowsVersion6 = true;
  }
};

TEST_F(MachineZoneSearchTest, FindsTheMachinesZoneByItsStdTextAndLogsIt) {
  WriteEveryTraceLevel();
  // The blanks around the name must not stop the match, and the logged name has none.
  ASSERT_TRUE(SortList(MachineZoneNamed(QStringLiteral("  Meridian Standard Time "))));
  EXPECT_EQ(TimeZones().indexLocalMachineTimeZone, 1);  // Harbor, Meridian, Steady, Austral
  EXPECT_EQ(TimeZones().LocalMachineTimeZone, test::MeridianZone());
  ASSERT_FALSE(mainLogLines().isEmpty());
  EXPECT_TRUE(mainLogLines().last().endsWith(QLatin1String(
      "-8  modTimeZone, SortList() , sCurZone=Meridian Standard Time, indexLocalMachineTimeZone=1;")));
}

TEST_F(MachineZoneSearchTest, ANameThatMatchesNoStdLeavesTheIndexAsItWas) {
  // The 3 is a mark: a search without a match must neither change it nor fail the call. The first
  // name differs from Meridian's only in case, so the match is case-sensitive.
  TimeZones().indexLocalMachineTimeZone = 3;
  for (const QString& name :
       {QStringLiteral("meridian standard time"), QStringLiteral("Nowhere Standard Time"), QString()}) {
    ASSERT_TRUE(SortList(MachineZoneNamed(name)));
    EXPECT_EQ(TimeZones().indexLocalMachineTimeZone, 3) << name.toStdString();
  }
}

TEST_F(MachineZoneSearchTest, BeforeVersion6TheStandardNameIsRead) {
  TimeZones().blnWindowsVersion6 = false;
  RegistryTree registry = MachineZoneNamed(QStringLiteral("Meridian Standard Time"));
  // The two values name different zones, so index 2 (Steady) shows that the standard name was
  // read; the key name would give 1.
  registry.setValue(kTimeZoneInformationKey, kStandardNameValue, RegistryValue::Text("Steady Standard Time"));
  ASSERT_TRUE(SortList(registry));
  EXPECT_EQ(TimeZones().indexLocalMachineTimeZone, 2);
}

TEST_F(TimeZoneSortTest, AnEmptyTableIsALoggedFailure) {
  EXPECT_FALSE(SortList(RegistryTree()));
  EXPECT_TRUE(mainLogLines().last().contains(QLatin1String("??? modTimeZone, SortList() ??? ERROR")));
}

}  // namespace
}  // namespace vistrand
