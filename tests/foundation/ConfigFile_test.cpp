#include "foundation/ConfigFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "foundation/Log.h"
#include "foundation/LogSwitches.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand {
namespace {

class ConfigFileTest : public test::ProgramFolderFixture {
 protected:
  // Writes Unitdesk.config with the given bytes and loads it as the server object does.
  void load(const QByteArray& contents) {
    writeFile(QStringLiteral("Unitdesk.config"), contents);
    LoadConfigFile(ConfigFilePath());
  }
  std::int32_t mask() const { return Switches().LogLevelMask; }
  // The error entries written so far (the main log holds nothing else here).
  QStringList errors() const { return mainLogLines(); }
};

template <std::size_t N>
QByteArray Bytes(const char (&text)[N]) {
  return QByteArray(text, N - 1);  // keeps embedded NUL bytes
}

constexpr std::int32_t Bit(int level) { return std::int32_t{1} << (level - 1); }

struct LineCase {
  const char* line;
  std::int32_t mask;  // after the line, starting from 0
  bool stops;
  int errors;
};

TEST_F(ConfigFileTest, EachLineOnItsOwn) {
  const LineCase cases[] = {
      {"LogLevel=5", Bit(5), false, 0},
      {"loglevel=5", Bit(5), false, 0},
      {"LOGLEVEL=16", 32768, false, 0},
      {"LogLevel=31", Bit(31), false, 0},
      {"LogLevel= 5", Bit(5), false, 0},
      {"LogLevel=5 ", Bit(5), false, 0},
      {"LogLevel=\t+5\t", Bit(5), false, 0},
      {"LogLevel=- 0", 0, false, 0},
      {"LogLevel=5.", Bit(5), false, 0},
      {"LogLevel=4.6", Bit(5), false, 0},
      {"LogLevel=2.5", Bit(2), false, 0},  // halves to even
      {"LogLevel=3.5", Bit(4), false, 0},
      {"LogLevel=.5", 0, false, 0},  // rounds to level 0, which has no bit
      {"LogLevel=-0.4", 0, false, 0},
      {"LogLevel=32", 0, false, 0},  // level 32 has no bit
      {"LogLevel=0", 0, false, 0},
      {"LogLevel =5", 0, false, 0},  // the key is "LogLevel "
      {" LogLevel=5", 0, false, 0},
      {"LogLevel=5=6", 0, false, 0},  // value "5=6" is not numeric
      {"LogLevel=five", 0, false, 0},
      {"LogLevel=", 0, false, 0},
      {"LogLevel", 0, false, 0},
      {"LogLevel=0x10", 0, false, 0},
      {"LogLevel=1,5", 0, false, 0},
      {"LogLevel=33", 0, false, 1},
      {"LogLevel=-1", 0, false, 1},
      {"LogLevel=32.5", 0, false, 0},   // 32 (even)
      {"LogLevel=32.6", 0, false, 1},   // 33
      {"LogLevel=32768", 0, false, 1},  // beyond 16 bits
      {"Other=70000", 0, false, 1},
      {"Location=70000", 0, false, 1},
      {"Location=-32768", 0, false, 0},  // numeric, so not a location
      {"Other=-32769", 0, false, 1},
      {"Other=32767.5", 0, false, 1},
      {"Other=99999999999999999999999999999999999999999999999999999999999999999999999999999999", 0, false, 1},
      {"Other=1e400", 0, false, 1},
      {"LogLevel=ALL", 2147483647, true, 0},
      {"LogLevel=all", 2147483647, true, 0},
      {"loglevel=None", 0, true, 0},
      {"LogLevel= ALL", 0, false, 0},
      {"LogLevel=ALL ", 0, false, 0},
      {"'LogLevel=5", 0, false, 0},
      {"//LogLevel=5", 0, false, 0},
      {"!LogLevel=5", 0, false, 0},
      {"/LogLevel=5", 0, false, 0},
      {"' LogLevel=70000", 0, false, 0},  // a comment is not looked at
      {"=5", 0, false, 0},
      {"=", 0, false, 0},
      {"", 0, false, 0},
  };
  int errorsSoFar = 0;
  for (const auto& c : cases) {
    Switches().LogLevelMask = 0;
    EXPECT_EQ(ProcessEachLine(QString::fromLatin1(c.line)), c.stops) << c.line;
    EXPECT_EQ(mask(), c.mask) << c.line;
    errorsSoFar += c.errors;
    EXPECT_EQ(errors().size(), errorsSoFar) << c.line;
  }
  EXPECT_FALSE(Switches().LogFileLocationSet);
}

TEST_F(ConfigFileTest, LineFailureIsLoggedUnderProcessEachLine) {
  ProcessEachLine(QStringLiteral("Other=70000"));
  ASSERT_EQ(errors().size(), 1);
  EXPECT_TRUE(errors()[0].contains(QStringLiteral("\t??? modAllConst, ProcessEachLine() ??? ERROR, Line: ")))
      << errors()[0].toStdString();
  EXPECT_TRUE(errors()[0].endsWith(QStringLiteral(", Overflow"))) << errors()[0].toStdString();
}

TEST_F(ConfigFileTest, LocationIsTakenVerbatim) {
  const char* const values[] = {"/var/log/vistrand/main.log", " relative path.log ", "C:\\Logs\\x.log", "5x",
                                "ALL"};
  for (const char* value : values) {
    EXPECT_FALSE(ProcessEachLine(QStringLiteral("location=") + QString::fromLatin1(value)));
    EXPECT_TRUE(Switches().LogFileLocationSet);
    EXPECT_EQ(Switches().LogFileLocation, QString::fromLatin1(value));
  }
}

TEST_F(ConfigFileTest, LevelsAddUpAndARepeatedLevelSwitchesOnNothingElse) {
  load("LogLevel=3\r\nLogLevel=5\r\n");
  EXPECT_EQ(mask(), 20);
  load("LogLevel=3\r\nLogLevel=3\r\n");
  EXPECT_EQ(mask(), Bit(3));
  EXPECT_FALSE(DebugLevelEnabled(4));
}

TEST_F(ConfigFileTest, AllStopsTheReadingSoALaterLocationIsNotRead) {
  load("Location=" + pathOf(QStringLiteral("before.log")).toUtf8() +
       "\r\nLogLevel=all\r\nLocation=" + pathOf(QStringLiteral("after.log")).toUtf8() + "\r\n");
  EXPECT_EQ(mask(), 2147483647);
  EXPECT_EQ(Switches().LogFileLocation, pathOf(QStringLiteral("before.log")));
  LogDebug(QStringLiteral("written"), 31);
  EXPECT_EQ(linesOf(pathOf(QStringLiteral("before.log"))).size(), 1);
}

TEST_F(ConfigFileTest, NoneAfterALevelLeavesNothingEnabled) {
  load("LogLevel=5\r\nLogLevel=NONE\r\nLogLevel=6\r\n");
  EXPECT_EQ(mask(), 0);
}

TEST_F(ConfigFileTest, BadLinesAreLoggedAndTheRestIsApplied) {
  load("LogLevel=33\r\nLogLevel=-1\r\nTimeout=70000\r\nLogLevel=2\r\nLocation=" +
       pathOf(QStringLiteral("main.log")).toUtf8() + "\r\n");
  EXPECT_EQ(mask(), Bit(2));
  EXPECT_EQ(Switches().LogFileLocation, pathOf(QStringLiteral("main.log")));
  // The three errors went to the default main log, before Location was read.
  const QStringList lines = linesOf(pathOf(QStringLiteral("DebugUnitdesk.log")));
  ASSERT_EQ(lines.size(), 3);
  for (const QString& line : lines)
    EXPECT_TRUE(line.contains(QStringLiteral("modAllConst, ProcessEachLine()")));
}

TEST_F(ConfigFileTest, GarbageBinaryBytesAndAHugeLineDoNoHarm) {
  QByteArray contents = Bytes("\x00\x01\xff\xfe garbage ===\r\n");
  contents.append(QByteArray(1 << 20, 'x')).append("=").append(QByteArray(1 << 20, '7')).append("\r\n");
  contents.append("LogLevel=").append(QByteArray(1 << 20, ' ')).append("\r\n");
  contents.append(Bytes("LogLevel=\x80\x81\r\n"));
  contents.append(QByteArray(1 << 20, '\x00')).append("\n");
  contents.append("LogLevel=7\r\n");
  contents.append("Location=")
      .append(pathOf(QStringLiteral("after-garbage.log")).toUtf8());  // last line, no CR LF
  load(contents);
  EXPECT_EQ(mask(), Bit(7));
  EXPECT_EQ(Switches().LogFileLocation, pathOf(QStringLiteral("after-garbage.log")));
  // One failure: the 1 MB run of digits is a number far beyond 16 bits.
  EXPECT_EQ(linesOf(pathOf(QStringLiteral("DebugUnitdesk.log"))).size(), 1);
}

TEST_F(ConfigFileTest, LinesMayEndInLfOnly) {
  load("LogLevel=1\nLogLevel=2\n");
  EXPECT_EQ(mask(), Bit(1) | Bit(2));
}

TEST_F(ConfigFileTest, LoadingResetsTheMaskButLocationStays) {
  load("LogLevel=4\r\nLocation=" + pathOf(QStringLiteral("kept.log")).toUtf8() + "\r\n");
  load("LogLevel=6\r\n");
  EXPECT_EQ(mask(), Bit(6));
  EXPECT_TRUE(Switches().LogFileLocationSet);
  EXPECT_EQ(Switches().LogFileLocation, pathOf(QStringLiteral("kept.log")));
}

TEST_F(ConfigFileTest, WithoutTheFileNoDebugEntriesButErrorsAndAlwaysEntries) {
  Switches().LogLevelMask = 2147483647;
  LoadConfigFile(ConfigFilePath());
  EXPECT_EQ(mask(), 0);
  LogDebug(QStringLiteral("not written"), 8);
  LogAlwaysEventFile(QStringLiteral("always"));
  LogError(QStringLiteral("m, p"), QStringLiteral("d"), 1);
  EXPECT_EQ(mainLogLines().size(), 2);
  Switches().DebugFlags = kDebugFlagAllLevels;
  LogDebug(QStringLiteral("written under bit value 2"), 8);
  EXPECT_EQ(mainLogLines().size(), 3);
}

TEST_F(ConfigFileTest, FileNameMustMatchExactlyCaseIncluded) {
  writeFile(QStringLiteral("unitdesk.config"), "LogLevel=5\r\n");
  LoadConfigFile(ConfigFilePath());
  EXPECT_EQ(mask(), 0);
  LoadConfigFile(pathOf(QStringLiteral("unitdesk.config")));
  EXPECT_EQ(mask(), Bit(5));
}

TEST_F(ConfigFileTest, HiddenFilesFoldersAndEmptyNamesAreNotRead) {
  writeFile(QStringLiteral(".Unitdesk.config"), "LogLevel=5\r\n");
  LoadConfigFile(pathOf(QStringLiteral(".Unitdesk.config")));
  EXPECT_EQ(mask(), 0);
  ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("Folder.config")));
  LoadConfigFile(pathOf(QStringLiteral("Folder.config")));
  LoadConfigFile(folder() + u'/');
  LoadConfigFile(QString());
  LoadConfigFile(pathOf(QStringLiteral("missing/Unitdesk.config")));
  EXPECT_EQ(mask(), 0);
  EXPECT_TRUE(mainLogLines().isEmpty());
}

}  // namespace
}  // namespace vistrand
