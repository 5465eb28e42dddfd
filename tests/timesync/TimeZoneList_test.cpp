/*
 * Checks how the time zone table is read out of a registry tree. The tests build trees in memory,
 * hand them to the readers and compare whole zone records, so that a wrong field shows.
 * GetTimeZoneList puts its result into the state behind TimeZones(), which outlives the call, so
 * what an earlier read leaves behind matters too. The main log is a second result: a value that is
 * too long writes a line, while missing keys and values write none.
 */
#include "timesync/TimeZoneList.h"

#include <gtest/gtest.h>

#include "timesync/IcuTimeZoneKeys.h"
#include "timesync/RegistryExportReader.h"
#include "timesync/RegistryExportWriter.h"
#include "timesync/TimeZoneFixture.h"
#include "timesync/TimeZoneRegistryKeys.h"
#include "timesync/TimeZoneState.h"

namespace vistrand {
namespace {

using TimeZoneListTest = test::TimeZoneFixture;

// The key is named after the zone's Std text, so two zones with the same Std would share one key
// and the later one would replace the earlier.
void AddZone(RegistryTree& registry, const UDTTimeZone& zone) {
  const QString key = kTimeZonesKeyNT + u'\\' + zone.Std;
  registry.setValue(key, QStringLiteral("Display"), RegistryValue::Text(zone.Display));
  registry.setValue(key, QStringLiteral("Std"), RegistryValue::Text(zone.Std));
  registry.setValue(key, QStringLiteral("Dlt"), RegistryValue::Text(zone.Dlt));
  registry.setValue(key, QStringLiteral("TZI"), RegistryValue::Binary(zone.TZI.ToBytes()));
}

TEST_F(TimeZoneListTest, StripNullsKeepsTheTextBeforeTheFirstNul) {
  // A text that fills the buffer has no NUL at all and must come back whole. The cases with a NUL
  // pass their length to fromUtf8, because without it the text would end at the first NUL and the
  // rest would not reach StripNulls.
  const QString full(kRegistryTextBufferLength, u'x');
  const struct {
    QString text, expected;
  } cases[] = {
      {QStringLiteral("Harbor"), QStringLiteral("Harbor")},
      {QString::fromUtf8("Harbor\0\0\0", 9), QStringLiteral("Harbor")},
      {QString::fromUtf8("Har\0bor", 7), QStringLiteral("Har")},
      {QString::fromUtf8("\0Harbor", 7), QString()},
      {full, full},
  };
  for (const auto& c : cases) EXPECT_EQ(StripNulls(c.text), c.expected) << c.text.toStdString();
}

TEST_F(TimeZoneListTest, AValueThatDoesNotFitTheBufferLeavesOnlyItsFieldEmpty) {
  RegistryTree registry;
  UDTTimeZone harbor = test::HarborZone();
  // The prefix has 12 characters, so 12 + 2036 gives exactly the 2048 that the buffer holds.
  harbor.Display = QStringLiteral("(GMT-05:00) ") + QString(kRegistryTextBufferLength - 12, u'h');
  AddZone(registry, harbor);
  const QString key = kTimeZonesKeyNT + QStringLiteral("\\Harbor Standard Time");
  EXPECT_EQ(GetRegValueLTZI(registry, key), harbor);  // exactly the buffer: kept whole
  EXPECT_TRUE(mainLogLines().isEmpty());

  // One character more makes 2049. Only Display is lost; Std, Dlt and TZI are still read.
  registry.setValue(key, QStringLiteral("Display"), RegistryValue::Text(harbor.Display + u'h'));
  UDTTimeZone expected = harbor;
  expected.Display.clear();
  EXPECT_EQ(GetRegValueLTZI(registry, key), expected);
  ASSERT_EQ(mainLogLines().size(), 1);
  EXPECT_TRUE(mainLogLines()[0].contains(QLatin1String("??? modTimeZone, GetRegValueLTZI() ??? ERROR")));
  EXPECT_TRUE(mainLogLines()[0].contains(QLatin1String("holds 2049 characters, more than 2048")));
}

TEST_F(TimeZoneListTest, AMissingKeyGivesAnEmptyElementAndAMissingValueAnEmptyField) {
  RegistryTree registry;
  EXPECT_EQ(GetRegValueLTZI(registry, kTimeZonesKeyNT + QStringLiteral("\\Nowhere")), UDTTimeZone());
  registry.setValue(kTimeZonesKeyNT + QStringLiteral("\\Bare"), QStringLiteral("Std"),
                    RegistryValue::Text("Bare"));
  UDTTimeZone bare;
  bare.Std = QStringLiteral("Bare");
  EXPECT_EQ(GetRegValueLTZI(registry, kTimeZonesKeyNT + QStringLiteral("\\Bare")), bare);
  EXPECT_EQ(GetRegValueStr(registry, kTimeZoneInformationKey, kTimeZoneKeyNameValue), QString());
  EXPECT_TRUE(mainLogLines().isEmpty());
}

TEST_F(TimeZoneListTest, ReadingASmallerTableAgainLeavesOnlyItsZones) {
  RegistryTree large;
  for (const auto& zone :
       {test::HarborZone(), test::MeridianZone(), test::AustralZone(), test::SteadyZone()}) {
    AddZone(large, zone);
  }
  RegistryTree small;
  AddZone(small, test::SteadyZone());
  ASSERT_TRUE(GetTimeZoneList(large));
  EXPECT_EQ(TimeZones().TimeZoneList.size(), 4u);
  ASSERT_TRUE(GetTimeZoneList(small));
  EXPECT_EQ(TimeZones().TimeZoneList, std::vector<UDTTimeZone>{test::SteadyZone()});
}

TEST_F(TimeZoneListTest, ThisPlatformAnswersAsNtVersion6) {
  EXPECT_TRUE(IsNT());
  EXPECT_TRUE(TimeZones().blnWindowsVersion6);
}

TEST_F(TimeZoneListTest, TheWholeGeneratedTableSurvivesAnExport) {
  const RegistryTree generated = IcuTimeZoneKeys(test::At(2024, 6, 15, 12));
  ASSERT_TRUE(GetTimeZoneList(generated));
  const std::vector<UDTTimeZone> direct = TimeZones().TimeZoneList;
  const auto exported =
      RegistryExportReader(QStringLiteral("generated.reg")).read(RegistryExportText(generated));
  ASSERT_TRUE(exported);
  // Without the reset, a second read that did nothing would leave the first table in place and the
  // comparison would pass.
  ResetTimeZonesToProcessStart();
  ASSERT_TRUE(GetTimeZoneList(*exported));
  EXPECT_EQ(TimeZones().TimeZoneList, direct);
  // Keeps the test from passing on two empty tables.
  EXPECT_GT(direct.size(), 100u);
  EXPECT_TRUE(mainLogLines().isEmpty()) << mainLogLines().join(u'\n').toStdString();
}

}  // namespace
}  // namespace vistrand
