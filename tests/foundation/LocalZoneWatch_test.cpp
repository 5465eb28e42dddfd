/*
 * Checks that a running process notices a change of its time zone file, and what becomes of the TZ
 * variable meanwhile. The tests build tiny zone files, point TZ at one, change it the way tools
 * do, and move an injected millisecond clock across the look interval to see when the offset of
 * CurrentLocalTime follows. ProcessParts is created after TzSetting in each test, so it ends first
 * and TZ gets its old value back last.
 */
#include "foundation/LocalZoneWatch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <memory>

#include "foundation/Clock.h"
#include "foundation/ProcessParts.h"

namespace vistrand {
namespace {

// A zone file of one fixed offset and no transitions (the TZif format, version 1).
QByteArray FixedZoneFile(qint32 secondsEastOfUtc, const QByteArray& abbreviation) {
  QByteArray bytes("TZif");
  bytes.append(16, '\0');  // version 1, then 15 reserved bytes
  const auto count = [&](quint32 value) {
    // Numbers in a zone file are big-endian whatever the host uses.
    const quint32 big = qToBigEndian(value);
    bytes.append(reinterpret_cast<const char*>(&big), sizeof big);
  };
  // Of the six counts in the header only the last two are not zero: one kind of local time, and
  // the abbreviation's length with its closing null, so TWO gives 4.
  for (const quint32 value : {0u, 0u, 0u, 0u, 1u, quint32(abbreviation.size() + 1)}) count(value);
  // The cast keeps the bit pattern of a negative offset, west of UTC. Two hours east, 7200, is
  // stored as 00 00 1C 20.
  count(quint32(secondsEastOfUtc));
  bytes.append('\0');  // not daylight saving time
  bytes.append('\0');  // its abbreviation starts at 0
  bytes.append(abbreviation);
  bytes.append('\0');
  return bytes;
}

// Truncate empties an existing file but keeps it the same file, which the in-place case relies on.
// The file is closed on return, before a caller renames it.
bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// TZ as the test sets it, and as it was again afterwards.
class TzSetting {
 public:
  // Whether TZ was set is kept apart from its text, because an unset TZ means the system's zone to
  // the C library and an empty one means UTC.
  TzSetting() : wasSet_(qEnvironmentVariableIsSet("TZ")), was_(qgetenv("TZ")) {}
  // The closing tzset makes the C library drop the test's zone as well, not just the variable.
  ~TzSetting() {
    if (wasSet_)
      qputenv("TZ", was_);
    else
      qunsetenv("TZ");
    ::tzset();
  }
  void Set(const QByteArray& value) { qputenv("TZ", value); }
  void Unset() { qunsetenv("TZ"); }

 private:
  bool wasSet_;
  QByteArray was_;
};

// How the zone file named by TZ is changed from one zone to another, as tools change it.
struct ZoneChangeCase {
  const char* name;
  bool linked;  // TZ names a link to a zone file, as /etc/localtime is
  // Returns false if a step failed, so that a broken setup stops the test before any offset is
  // judged.
  std::function<bool(const QDir& folder, const QByteArray& newZone)> change;
};

// GoogleTest finds this by argument-dependent lookup and prints the name where it would otherwise
// dump the bytes of the struct.
void PrintTo(const ZoneChangeCase& c, std::ostream* out) { *out << c.name; }

class LocalZoneWatchTest : public ::testing::TestWithParam<ZoneChangeCase> {
 protected:
  QTemporaryDir folder;
  TzSetting tz;
  // Stands still unless a test moves it.
  qint64 nowMs = 1'000'000;
};

TEST_P(LocalZoneWatchTest, AChangedZoneTakesEffectByItselfOnceTheLookIsDue) {
  const ZoneChangeCase& c = GetParam();
  const QDir dir(folder.path());
  const QString zone = dir.filePath("localtime");
  ASSERT_TRUE(WriteFile(c.linked ? dir.filePath("two") : zone, FixedZoneFile(2 * 3600, "TWO")));
  if (c.linked) {
    ASSERT_TRUE(QFile::link(dir.filePath("two"), zone));
  }
  {
    // Installed a while ago, as a zone file is: the C library tells a rewrite by its time.
    QFile installed(zone);
    // ReadWrite opens the file without emptying it. Through a link this reaches the zone file
    // behind it, so that one is dated back.
    ASSERT_TRUE(installed.open(QIODevice::ReadWrite));
    ASSERT_TRUE(installed.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600),
                                      QFileDevice::FileModificationTime));
  }
  // The leading colon marks what follows as a file name and not as a rule.
  tz.Set(":" + QFile::encodeName(zone));
  ProcessParts process;
  ProcessPart<LocalZoneWatch>().SetClock([this] { return nowMs; });

  EXPECT_EQ(CurrentLocalTime().offsetFromUtc(), 2 * 3600);
  ASSERT_TRUE(c.change(dir, FixedZoneFile(5 * 3600, "FIVE")));
  // With the first reading at 1,000,000 ms, one millisecond short of the interval must still give
  // the old offset, and the next millisecond the new one.
  nowMs += LocalZoneWatch::kLookIntervalMs - 1;
  EXPECT_EQ(CurrentLocalTime().offsetFromUtc(), 2 * 3600) << "the file is looked at once a second only";
  nowMs += 1;
  const QDateTime now = CurrentLocalTime();
  EXPECT_EQ(now.offsetFromUtc(), 5 * 3600);
  EXPECT_EQ(now.timeSpec(), Qt::LocalTime);
  EXPECT_EQ(qgetenv("TZ"), ":" + QFile::encodeName(zone)) << "TZ's own text is back";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LocalZoneWatchTest,
    ::testing::Values(
        ZoneChangeCase{"ReplacedByRename", false,
                       [](const QDir& dir, const QByteArray& zone) {
                         // The rename swaps in a different file in one step, so the path is not
                         // missing in between.
                         return WriteFile(dir.filePath("new"), zone) &&
                                ::rename(QFile::encodeName(dir.filePath("new")).constData(),
                                         QFile::encodeName(dir.filePath("localtime")).constData()) == 0;
                       }},
        ZoneChangeCase{"RewrittenInPlace", false,
                       [](const QDir& dir, const QByteArray& zone) {
                         // The path still leads to the same file; dating it an hour back
                         // beforehand makes the new modification time differ.
                         return WriteFile(dir.filePath("localtime"), zone);
                       }},
        ZoneChangeCase{"LinkedToAnotherZone", true,
                       [](const QDir& dir, const QByteArray& zone) {
                         // A link cannot be created over an existing name, so it is made aside and
                         // renamed into place. The rename acts on the link itself and leaves the
                         // old zone file alone.
                         return WriteFile(dir.filePath("five"), zone) &&
                                QFile::link(dir.filePath("five"), dir.filePath("link")) &&
                                ::rename(QFile::encodeName(dir.filePath("link")).constData(),
                                         QFile::encodeName(dir.filePath("localtime")).constData()) == 0;
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocalZoneWatchTzTest, AnUnsetTzNamesTheSystemZoneFileWhileTheProcessObjectLives) {
  TzSetting tz;
  tz.Unset();
  ::tzset();
  // Read before ProcessParts exists, as the offset to compare with.
  const int systemOffset = QDateTime::currentDateTime().offsetFromUtc();
  {
    ProcessParts process;
    EXPECT_EQ(CurrentLocalTime().offsetFromUtc(), systemOffset);
    EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime"));
  }
  EXPECT_FALSE(qEnvironmentVariableIsSet("TZ")) << "unset again once the process object ends";
}

TEST(LocalZoneWatchTzTest, ATzThatNamesARuleIsLeftAsItIs) {
  TzSetting tz;
  // Such a rule counts hours west of UTC as positive, so -9 means nine hours east.
  tz.Set("JST-9");
  ProcessParts process;
  EXPECT_EQ(CurrentLocalTime().offsetFromUtc(), 9 * 3600);
  EXPECT_EQ(qgetenv("TZ"), QByteArray("JST-9"));
}

}  // namespace
}  // namespace vistrand
