/*
 * Feeds registry export text to the reader and checks the resulting tree, mostly through the
 * time-zone table that GetTimeZoneList fills from it. The same fixture bytes are read as they are,
 * as UTF-16 and in two joined parts, and must give the same table each time. Smaller texts written
 * in the tests cover the value forms, bad lines and refused files. The last tests start from the
 * source settings instead, so that choosing the file and falling back to the system's zone are
 * covered too.
 */
#include "timesync/RegistryExportReader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>

#include "timesync/TimeZoneFixture.h"
#include "timesync/TimeZoneList.h"
#include "timesync/TimeZoneRegistryKeys.h"
#include "timesync/TimeZoneSource.h"
#include "timesync/TimeZoneState.h"

namespace vistrand {
namespace {

using RegistryExportReaderTest = test::TimeZoneFixture;

// EXPECT is used because a fatal ASSERT needs a function that returns void. If the file can't be
// opened the bytes are empty, and the tests that use them fail as well.
QByteArray FixtureBytes() {
  QFile file(test::TimeZoneFixture::FixturePath(QStringLiteral("time-zones.reg")));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

// The fixture's zones in display order, as the table must hold them.
std::vector<UDTTimeZone> FixtureTable() {
  // The shared Harbor record has no MapID, but the export gives it one.
  UDTTimeZone harbor = test::HarborZone();
  harbor.MapID = QStringLiteral("-1,82");
  UDTTimeZone steady = test::SteadyZone();
  // Quotation marks inside a text are escaped in an export, so this name shows that the escapes
  // are undone.
  steady.Display = QStringLiteral("(GMT+09:00) Steady \"Quiet\" Time");
  return {harbor,
          test::Zone(QStringLiteral("(GMT) Lowland Time"), QStringLiteral("Lowland Standard Time"), 0, -60),
          test::MeridianZone(), steady, test::AustralZone()};
}

TEST_F(RegistryExportReaderTest, TheExportFixtureFillsTheTableAndNamesTheMachinesZone) {
  // The name given to the reader appears in its log messages; the content comes from the bytes
  // passed to read().
  const auto registry = RegistryExportReader(QStringLiteral("time-zones.reg")).read(FixtureBytes());
  ASSERT_TRUE(registry);
  EXPECT_FALSE(registry->hasKey(QStringLiteral("Software\\Elsewhere")));  // another hive
  ASSERT_TRUE(GetTimeZoneList(*registry));
  EXPECT_EQ(TimeZones().TimeZoneList, FixtureTable());
  EXPECT_EQ(TimeZones().indexLocalMachineTimeZone, 0);
  // An empty log shows that no line of the fixture was skipped or reported.
  EXPECT_TRUE(mainLogLines().isEmpty()) << mainLogLines().join(u'\n').toStdString();
}

TEST_F(RegistryExportReaderTest, TheRegistryEditorsUtf16FormReadsTheSame) {
  QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
  // The fixture is stored as UTF-8, so it is decoded first and then encoded again with a byte
  // order mark in front.
  const QByteArray wide = utf16(QString::fromUtf8(FixtureBytes()));
  const auto registry = RegistryExportReader(QStringLiteral("wide.reg")).read(wide);
  ASSERT_TRUE(registry);
  ASSERT_TRUE(GetTimeZoneList(*registry));
  EXPECT_EQ(TimeZones().TimeZoneList, FixtureTable());
}

TEST_F(RegistryExportReaderTest, TwoExportsJoinedIntoOneFileReadAsOne) {
  QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
  const QString fixture = QString::fromUtf8(FixtureBytes());
  // The cut falls just before the SYSTEM section, so this part holds the zones but not the name of
  // the machine's zone. The second part brings its own heading line, which then stands in the
  // middle of the joined data.
  const QByteArray zones = utf16(fixture.left(fixture.indexOf(QLatin1String("[HKEY_LOCAL_MACHINE\\SYSTEM"))));
  const QByteArray machine =
      utf16(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                           "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\TimeZoneInformation]\r\n"
                           "\"TimeZoneKeyName\"=\"Meridian Standard Time\"\r\n"));
  const auto registry = RegistryExportReader(QStringLiteral("joined.reg")).read(zones + machine);
  ASSERT_TRUE(registry);
  ASSERT_TRUE(GetTimeZoneList(*registry));
  EXPECT_EQ(TimeZones().TimeZoneList, FixtureTable());
  // Meridian is third in display order. The uncut fixture names Harbor, index 0, so a 2 proves
  // that the second part was read.
  EXPECT_EQ(TimeZones().indexLocalMachineTimeZone, 2);
  EXPECT_TRUE(mainLogLines().isEmpty()) << mainLogLines().join(u'\n').toStdString();
}

// The two deletions of key Two stand before and after its creation: the first finds nothing and
// must do no harm, the second must remove the key. HKLM has to be taken as the same hive as the
// long name, or the second deletion would miss it.
TEST_F(RegistryExportReaderTest, ValueFormsOfTheExport) {
  const QByteArray text =
      "REGEDIT4\r\n"
      "[HKEY_LOCAL_MACHINE\\Keys\\One]\r\n"
      "@=\"default\"\r\n"
      "\"Path\"=\"C:\\\\Zones\\\\\"\r\n"
      "\"Number\"=dword:0000012c\r\n"
      "\"Text\"=hex(1):48,61,72,00\r\n"
      "\"Gone\"=-\r\n"
      "\"Empty\"=hex:\r\n"
      "[-HKEY_LOCAL_MACHINE\\Keys\\Two]\r\n"
      "[HKLM\\Keys\\Two]\r\n"
      "[-HKEY_LOCAL_MACHINE\\Keys\\Two]\r\n";
  const auto registry = RegistryExportReader(QStringLiteral("forms.reg")).read(text);
  ASSERT_TRUE(registry);
  // The case differs from the file's on purpose, as registry names are compared without regard to
  // case.
  const QString key = QStringLiteral("keys\\ONE");
  // The "@" line is the key's default value, stored under the empty name.
  EXPECT_EQ(registry->value(key, QString())->text, QStringLiteral("default"));
  EXPECT_EQ(registry->value(key, QStringLiteral("path"))->text, QStringLiteral("C:\\Zones\\"));
  // A dword is kept as four bytes with the lowest first: 0x0000012c, or 300, becomes 2c 01 00 00.
  EXPECT_EQ(registry->value(key, QStringLiteral("Number"))->bytes, QByteArray("\x2c\x01\x00\x00", 4));
  // hex(1) is a text given as bytes. Its closing zero stays part of the text, so the length is 4
  // and not 3.
  EXPECT_EQ(registry->value(key, QStringLiteral("Text"))->text, QString::fromUtf8("Har\0", 4));
  EXPECT_EQ(registry->value(key, QStringLiteral("Gone")), nullptr);
  EXPECT_TRUE(registry->value(key, QStringLiteral("Empty"))->bytes.isEmpty());
  EXPECT_FALSE(registry->hasKey(QStringLiteral("Keys\\Two")));
  // Names are listed in the spelling of the file, whatever case a lookup uses.
  EXPECT_EQ(registry->subKeyNames(QStringLiteral("Keys")), QStringList{QStringLiteral("One")});
  EXPECT_TRUE(mainLogLines().isEmpty()) << mainLogLines().join(u'\n').toStdString();
}

TEST_F(RegistryExportReaderTest, BadLinesAreLoggedWithTheirNumberAndTheRestIsKept) {
  const QByteArray text =
      "Windows Registry Editor Version 5.00\r\n"
      "\"Early\"=\"before any key\"\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones\\Short]\r\n"
      "\"Display\"=\"(GMT+02:00) Short\"\r\n"
      "\"Std\"=hex:zz,01\r\n"
      "\"TZI\"=hex:00,00,00,00\r\n"
      "not a line of an export\r\n"
      "\"Dlt\"=\"Short Daylight\"\r\n";
  const auto registry = RegistryExportReader(QStringLiteral("bad.reg")).read(text);
  ASSERT_TRUE(registry);
  ASSERT_TRUE(GetTimeZoneList(*registry));
  // Fatal, because the next line takes the first entry by reference.
  ASSERT_EQ(TimeZones().TimeZoneList.size(), 1u);
  const UDTTimeZone& zone = TimeZones().TimeZoneList[0];
  EXPECT_EQ(zone.Display, QStringLiteral("(GMT+02:00) Short"));
  EXPECT_EQ(zone.Dlt, QStringLiteral("Short Daylight"));
  // A value that can't be parsed is dropped on its own; its key and the lines after it stay.
  EXPECT_TRUE(zone.Std.isEmpty());
  // Four bytes are too few for the record of three 4-byte biases and two 16-byte dates, 12 + 32 =
  // 44, so the whole record stays at its defaults.
  EXPECT_EQ(zone.TZI, TimeZoneInformation());

  const QString log = mainLogLines().join(u'\n');
  for (const char* expected : {"bad.reg line 2: a value before the first key", "bad.reg line 5: a hex value",
                               "bad.reg line 7: not a key or a value",
                               "the TZI value of Software\\Microsoft\\Windows NT\\CurrentVersion\\Time "
                               "Zones\\Short holds 4 bytes, not 44"}) {
    EXPECT_TRUE(log.contains(QLatin1String(expected))) << expected << "\n" << log.toStdString();
  }
}

TEST_F(RegistryExportReaderTest, AFileThatIsNoExportIsRefusedAndLogged) {
  // Without a known heading nothing is read, and empty input counts as having none.
  EXPECT_FALSE(RegistryExportReader(QStringLiteral("notes.txt")).read("Zones: Harbor, Meridian\r\n"));
  EXPECT_FALSE(RegistryExportReader(QStringLiteral("empty.reg")).read(QByteArray()));
  EXPECT_FALSE(RegistryExportReader::ReadFile(pathOf(QStringLiteral("missing.reg"))));
  const QString log = mainLogLines().join(u'\n');
  EXPECT_TRUE(log.contains(QLatin1String("notes.txt is not a registry export"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QLatin1String("Can't open the registry export"))) << log.toStdString();
}

TEST_F(RegistryExportReaderTest, TheSettingNamesTheExportFileBesideTheProgram) {
  writeFile(QStringLiteral("site-zones.reg"), FixtureBytes());
  // A bare file name is looked up in the program folder, where writeFile has just put it.
  TimeZones().sourceSettings = {TimeZoneSourceKind::RegistryExport, QStringLiteral("site-zones.reg")};
  ASSERT_TRUE(GetTimeZoneList());
  EXPECT_EQ(TimeZones().TimeZoneList, FixtureTable());
  EXPECT_EQ(TimeZones().LocalMachineTimeZone, FixtureTable()[0]);
}

TEST_F(RegistryExportReaderTest, AnExportWithoutTheMachinesZoneTakesTheSystemsZone) {
  const QByteArray text =
      "Windows Registry Editor Version 5.00\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones\\Tokyo Standard "
      "Time]\r\n"
      "\"Std\"=\"Tokyo Standard Time\"\r\n";
  writeFile(QStringLiteral("tokyo.reg"), text);
  // The export has no TimeZoneInformation key, so the zone name must come from TZ, which has to be
  // set before the load.
  const test::ScopedEnvironment tz("TZ", "Asia/Tokyo");
  const RegistryTree registry =
      LoadTimeZoneRegistry({TimeZoneSourceKind::RegistryExport, pathOf(QStringLiteral("tokyo.reg"))});
  EXPECT_EQ(registry.value(kTimeZoneInformationKey, kTimeZoneKeyNameValue)->text,
            QStringLiteral("Tokyo Standard Time"));
}

TEST_F(RegistryExportReaderTest, NoExportFileMeansNoTableAndALoggedReason) {
  TimeZones().sourceSettings = {TimeZoneSourceKind::RegistryExport, QString()};
  EXPECT_FALSE(GetTimeZoneList());
  const QStringList log = mainLogLines();
  // The order matters: the cause is logged first, and the failure to find the zones key comes
  // last.
  ASSERT_GE(log.size(), 2);
  EXPECT_TRUE(log[0].contains(QLatin1String("no export file is set")));
  // The caret pairs are literal characters in the log line, standing for the line break inside the
  // message.
  EXPECT_TRUE(log.last().endsWith(
      QLatin1String("\tUnable to locate Time Zones information in Registry under the key: ^M^J"
                    "Software\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones")));
}

}  // namespace
}  // namespace vistrand
