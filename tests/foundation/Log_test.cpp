/*
 * Checks the log by reading back the files it writes in the fixture's program folder, with the
 * local clock fixed so that whole lines can be compared. Entries go to a main log, a service log
 * or both, and the tests steer them through the shared Switches. They cover the line format, the
 * level rules, the escaping of control characters, files that are moved or cannot be opened, the
 * notices about lost entries and the error box. Two helper classes stand in for the person at the
 * screen: one catches standard error, the other closes a modal box.
 */
#include "foundation/Log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "foundation/Clock.h"
#include "foundation/FixedLogTime.h"
#include "foundation/LogSwitches.h"
#include "foundation/ProcessParts.h"
#include "support/DescriptorExhaustion.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand {
namespace {

using test::BytesOf;
using test::kFixedStamp;

class LogTest : public test::ProgramFolderFixture {
 protected:
  void SetUp() override {
    ProgramFolderFixture::SetUp();
    // A test that needs other times sets its own clock afterwards, which replaces this one.
    test::UseFixedLogTime();
  }
};

struct StampCase {
  QTime time;
  const char* stamp;
};

TEST_F(LogTest, TimeStampIsTwelveHourClockWithAmPm) {
  // Hours 0 and 12 both show as 12, told apart by AM and PM, and 13 wraps to 01.
  const StampCase cases[] = {
      {QTime(0, 0, 0), "01/02/2023 12:00:00 AM"},  {QTime(0, 59, 59), "01/02/2023 12:59:59 AM"},
      {QTime(9, 8, 7), "01/02/2023 09:08:07 AM"},  {QTime(12, 0, 0), "01/02/2023 12:00:00 PM"},
      {QTime(13, 1, 2), "01/02/2023 01:01:02 PM"}, {QTime(23, 59, 59), "01/02/2023 11:59:59 PM"},
  };
  for (const auto& c : cases) {
    SetLocalClock([&] { return QDateTime(QDate(2023, 1, 2), c.time); });
    EXPECT_EQ(LogTimeStamp(), QString::fromLatin1(c.stamp));
  }
}

TEST_F(LogTest, DebugEntryHasLevelAndBlanksAndEndsInCrLf) {
  // This flag lets level 0 through as well, which no bit of the level mask does.
  Switches().DebugFlags = kDebugFlagAllLevels;
  LogDebug(QStringLiteral("Vistrand, clsVistrand, Class_Initialize() END"), 8);
  LogDebug(QStringLiteral("nine"), 9);
  LogDebug(QStringLiteral("ten"), 10);
  LogDebug(QStringLiteral("zero"), 0);
  LogDebug(QStringLiteral("thirty-two"), 32);
  const QByteArray stamp = kFixedStamp.toLatin1();
  // The level is padded with blanks to two places and one more blank follows, so 8 is followed by
  // two blanks and 10 by one, and the texts line up.
  EXPECT_EQ(BytesOf(MainLogPath()), stamp + "-8  Vistrand, clsVistrand, Class_Initialize() END\r\n" + stamp +
                                        "-9  nine\r\n" + stamp + "-10 ten\r\n" + stamp + "-0  zero\r\n" +
                                        stamp + "-32 thirty-two\r\n");
}

TEST_F(LogTest, AlwaysAndServiceEntriesUseATab) {
  // The second argument, 99, leaves no trace in the line.
  LogAlwaysEventFile(QStringLiteral("always"), 99);
  LogServiceFile(QStringLiteral("service"));
  EXPECT_EQ(BytesOf(pathOf(QStringLiteral("DebugUnitdesk.log"))), (kFixedStamp + "\talways\r\n").toLatin1());
  EXPECT_EQ(BytesOf(pathOf(QStringLiteral("DebugPlexhall.log"))), (kFixedStamp + "\tservice\r\n").toLatin1());
}

TEST_F(LogTest, TextIsWrittenAsUtf8) {
  LogAlwaysEventFile(QStringLiteral("Kamera Süd \u00e9"));
  // Four bytes for a character beyond the first plane; a lone surrogate, even the last, is replaced.
  LogAlwaysEventFile(QString::fromUtf16(u"\U0001F600 \xd800 x \xdc00"));
  // The literal is split before the d because a hex escape takes in every hex digit that follows
  // it, and d is one. Each lone surrogate comes out as EF BF BD, the replacement character U+FFFD.
  EXPECT_EQ(BytesOf(MainLogPath()), kFixedStamp.toLatin1() +
                                        "\tKamera S\xc3\xbc"
                                        "d \xc3\xa9\r\n" +
                                        kFixedStamp.toLatin1() +
                                        "\t\xf0\x9f\x98\x80 \xef\xbf\xbd x \xef\xbf\xbd\r\n");
}

TEST_F(LogTest, EachEntryIsAppendedToWhatIsThere) {
  writeFile(QStringLiteral("DebugUnitdesk.log"), "earlier line\r\n");
  LogAlwaysEventFile(QStringLiteral("one"));
  // The file is closed between entries: replacing it is seen by the next one.
  QFile::remove(MainLogPath());
  LogAlwaysEventFile(QStringLiteral("two"));
  LogAlwaysEventFile(QStringLiteral("three"));
  // The earlier line and the first entry went with the removed file; the log started a new one by
  // itself.
  EXPECT_EQ(mainLogLines(), (QStringList{kFixedStamp + "\ttwo", kFixedStamp + "\tthree"}));
}

// The file is held open between entries; whatever is done to its path, the
// next entry goes to the file the path names then, as logrotate expects.
TEST_F(LogTest, TheNextEntryFollowsThePathWhateverWasDoneToTheFile) {
  struct Case {
    const char* what;
    std::function<void(const QString& path)> change;
    QStringList aside;  // what the old file holds afterwards, when it was kept under another name
    QStringList found;  // what the new file held before the next entry
  };
  const QString aside = pathOf(QStringLiteral("DebugUnitdesk.log.1"));
  const Case cases[] = {
      {"renamed aside",
       [&](const QString& path) { QFile::rename(path, aside); },
       {kFixedStamp + "\tbefore"},
       {}},
      {"removed", [](const QString& path) { QFile::remove(path); }, {}, {}},
      {"replaced by a file renamed over it",
       [&](const QString& path) {
         // The new file brings a line of its own, so the next entries must be added behind it. The
         // old file has lost its only name, hence nothing is expected aside.
         writeFile(QStringLiteral("replacement"), "replacement line\r\n");
         ::rename(pathOf(QStringLiteral("replacement")).toUtf8().constData(), path.toUtf8().constData());
       },
       {},
       {QStringLiteral("replacement line")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the case before left behind, so that each one starts without either file.
    QFile::remove(MainLogPath());
    QFile::remove(aside);
    // Makes the log open the file, so that the change below happens to a file it already holds.
    LogAlwaysEventFile(QStringLiteral("before"));
    c.change(MainLogPath());
    LogAlwaysEventFile(QStringLiteral("after"));
    LogAlwaysEventFile(QStringLiteral("and after"));
    // Two entries are expected, to show that the log stays with the file it found after the
    // change.
    const QStringList written{kFixedStamp + "\tafter", kFixedStamp + "\tand after"};
    EXPECT_EQ(mainLogLines(), c.found + written);
    EXPECT_EQ(QFile::exists(aside) ? linesOf(aside) : QStringList{}, c.aside);
  }
}

TEST_F(LogTest, EntriesAreStillWrittenWhenTheProcessIsOutOfDescriptors) {
  // Both logs need a first entry while descriptors are still free: afterwards only a file that is
  // already open can take a line.
  LogAlwaysEventFile(QStringLiteral("first"));
  LogServiceFile(QStringLiteral("first"));
  {
    test::DescriptorExhaustion exhausted;
    LogAlwaysEventFile(QStringLiteral("the process cannot open another file"));
    LogServiceFile(QStringLiteral("nor can this one"));
  }
  EXPECT_EQ(mainLogLines(),
            (QStringList{kFixedStamp + "\tfirst", kFixedStamp + "\tthe process cannot open another file"}));
  EXPECT_EQ(serviceLogLines(), (QStringList{kFixedStamp + "\tfirst", kFixedStamp + "\tnor can this one"}));
}

// More locations than files are held open at once: each still gets its own lines.
TEST_F(LogTest, EveryLocationGetsItsEntriesWhenMoreAreWrittenThanAreHeldOpen) {
  Switches().LogFileLocationSet = true;
  QStringList paths;
  for (int n = 0; n < 12; ++n) paths << pathOf(QStringLiteral("location-%1.log").arg(n));
  // The second round comes back to files that had to be let go in the meantime. Opening them again
  // must append, or round 0 would be gone.
  for (int round = 0; round < 2; ++round)
    for (const QString& path : paths) {
      Switches().LogFileLocation = path;
      LogAlwaysEventFile(QStringLiteral("round %1").arg(round));
    }
  for (const QString& path : paths)
    EXPECT_EQ(linesOf(path), (QStringList{kFixedStamp + "\tround 0", kFixedStamp + "\tround 1"}))
        << path.toStdString();
}

TEST_F(LogTest, WhichLevelsAreWritten) {
  struct Case {
    std::int32_t mask;
    std::int32_t flags;
    int level;
    bool written;
  };
  // Level n is bit n - 1 of the mask, so level 8 needs 1 << 7, and 2147483647, with bits 0 to 30
  // set, covers levels 1 to 31 but neither 0 nor 32. The flag for all levels covers 0 to 32 and
  // stops there, whatever the mask says. The other two flags let no level through.
  const Case cases[] = {
      {0, 0, 1, false},
      {0, 0, 8, false},
      {1 << 7, 0, 8, true},
      {1 << 7, 0, 9, false},
      {1 << 15, 0, 16, true},
      {2147483647, 0, 31, true},
      {2147483647, 0, 0, false},
      {2147483647, 0, 32, false},
      {0, kDebugFlagAllLevels, 0, true},
      {0, kDebugFlagAllLevels, 32, true},
      {0, kDebugFlagAllLevels, 33, false},
      {0, kDebugFlagAllLevels, -1, false},
      {2147483647, kDebugFlagAllLevels, 1000, false},
      {0, kDebugFlagShowWindow | kDebugFlagErrorBox, 8, false},
  };
  for (const auto& c : cases) {
    Switches().LogLevelMask = c.mask;
    Switches().DebugFlags = c.flags;
    QFile::remove(MainLogPath());
    LogDebug(QStringLiteral("entry"), c.level);
    // The answer and the effect are checked side by side, so a caller may ask DebugLevelEnabled
    // first and rely on LogDebug to agree.
    EXPECT_EQ(DebugLevelEnabled(c.level), c.written) << "mask " << c.mask << " level " << c.level;
    EXPECT_EQ(mainLogLines().size(), c.written ? 1 : 0) << "mask " << c.mask << " level " << c.level;
  }
}

TEST_F(LogTest, ErrorEntryGoesToMainLogAndToServiceLogWhenAsked) {
  LogError(QStringLiteral("modAllConst, LoadConfigFile"), QStringLiteral("File not found"), 42);
  // The place gets a pair of parentheses appended, and the last argument becomes the line number.
  const QString text =
      QStringLiteral("??? modAllConst, LoadConfigFile() ??? ERROR, Line: 42, File not found");
  EXPECT_EQ(mainLogLines(), QStringList{kFixedStamp + u'\t' + text});
  EXPECT_TRUE(serviceLogLines().isEmpty());

  Switches().blnLogToServiceFile = true;
  LogError(QStringLiteral("Vistrand, Initialize-7"), QStringLiteral("Overflow"), 3);
  const QString second = QStringLiteral("??? Vistrand, Initialize-7() ??? ERROR, Line: 3, Overflow");
  EXPECT_EQ(mainLogLines().last(), kFixedStamp + u'\t' + second);
  // Only the second error is here: the switch counts at the time of the call, and nothing is
  // copied over later.
  EXPECT_EQ(serviceLogLines(), QStringList{kFixedStamp + u'\t' + second});
}

TEST_F(LogTest, LocationNamesTheMainLogButNotTheServiceLog) {
  const QString elsewhere = pathOf(QStringLiteral("elsewhere.txt"));
  Switches().LogFileLocationSet = true;
  Switches().LogFileLocation = elsewhere;
  Switches().blnLogToServiceFile = true;
  LogError(QStringLiteral("m, p"), QStringLiteral("d"), 1);
  EXPECT_EQ(linesOf(elsewhere).size(), 1);
  // The location takes the place of the default main log, which is not even created.
  EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("DebugUnitdesk.log"))));
  EXPECT_EQ(serviceLogLines().size(), 1);
}

TEST_F(LogTest, LocationInAMissingFolderLosesMainEntriesOnly) {
  Switches().LogFileLocationSet = true;
  // The log does not create missing folders, so this path cannot be opened.
  Switches().LogFileLocation = pathOf(QStringLiteral("no/such/folder/main.log"));
  Switches().blnLogToServiceFile = true;
  Switches().DebugFlags = kDebugFlagAllLevels;
  LogDebug(QStringLiteral("lost"), 8);
  LogAlwaysEventFile(QStringLiteral("lost too"));
  LogError(QStringLiteral("m, p"), QStringLiteral("kept in the service log"), 5);
  EXPECT_FALSE(QFile::exists(Switches().LogFileLocation));
  // Debug and always entries have the main log as their only target and are lost with it. The
  // error survives through its copy in the service log.
  EXPECT_EQ(serviceLogLines(),
            QStringList{kFixedStamp + "\t??? m, p() ??? ERROR, Line: 5, kept in the service log"});
}

TEST_F(LogTest, OutsideTextCannotBeginALineAtAnyLevel) {
  // A forged entry after a line break, as a workstation's code field or a DVR's text could carry it.
  const QString forged =
      QStringLiteral("41\r\n") + kFixedStamp + QStringLiteral("\tforged\n\x18\x7f\u0085end");
  const QString shown = QStringLiteral("41^M^J") + kFixedStamp + QStringLiteral("^Iforged^J^X^?M-^Eend");
  Switches().DebugFlags = kDebugFlagAllLevels;
  Switches().blnLogToServiceFile = true;
  LogDebug(forged, 8);
  LogAlwaysEventFile(forged);
  LogError(QStringLiteral("m, p"), forged, 7);
  LogServiceFile(forged);
  // The text holds two line breaks, yet each call gives one line. The error is found in both logs,
  // which makes three lines here and two in the service log.
  EXPECT_EQ(mainLogLines(),
            (QStringList{kFixedStamp + QStringLiteral("-8  ") + shown, kFixedStamp + u'\t' + shown,
                         kFixedStamp + QStringLiteral("\t??? m, p() ??? ERROR, Line: 7, ") + shown}));
  EXPECT_EQ(serviceLogLines(),
            (QStringList{kFixedStamp + QStringLiteral("\t??? m, p() ??? ERROR, Line: 7, ") + shown,
                         kFixedStamp + u'\t' + shown}));
}

TEST_F(LogTest, LogFilesAreCreatedForOwnerAndGroupOnlyWhateverTheUmask) {
  // With nothing masked out, the files show exactly the mode they were created with.
  const mode_t previous = ::umask(0);
  LogAlwaysEventFile(QStringLiteral("main"));
  LogServiceFile(QStringLiteral("service"));
  ::umask(previous);
  for (const QString& name : {QStringLiteral("DebugUnitdesk.log"), QStringLiteral("DebugPlexhall.log")}) {
    struct stat info {};
    ASSERT_EQ(::stat(pathOf(name).toUtf8().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << name.toStdString();
  }
}

// Standard error of the process, caught in a file while it lives.
class CaughtStandardError {
 public:
  // The duplicate of descriptor 2 is the only way back to the real standard error, so it is taken
  // before anything is redirected.
  explicit CaughtStandardError(const QString& path) : saved_(::dup(2)) {
    // Text buffered so far belongs to the real standard error and must leave before the switch.
    std::fflush(stderr);
    FILE* file = std::fopen(path.toUtf8().constData(), "w");
    ::dup2(::fileno(file), 2);
    // Descriptor 2 now refers to the same open file, so the stream used to open it is no longer
    // needed.
    std::fclose(file);
    path_ = path;
  }
  // Covers a test that stops early and never asks for the lines.
  ~CaughtStandardError() { Restore(); }
  // Ends the catching: later output goes to the real standard error again. A second call reads the
  // same file once more.
  QStringList Lines() {
    Restore();
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
  }

 private:
  void Restore() {
    // A value of -1 means already restored, so the destructor does nothing after Lines.
    if (saved_ < 0) return;
    // What is still buffered was written while catching, so it has to reach the file before
    // descriptor 2 is switched back.
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  int saved_;
  QString path_;
};

TEST_F(LogTest, LostEntriesAreSaidOnStandardErrorAtMostOnceAMinuteWithTheirNumber) {
  qint64 now = 1'000'000;
  SetMonotonicClock([&] { return now; });
  const QString missing = pathOf(QStringLiteral("no/such/folder/main.log"));
  Switches().LogFileLocationSet = true;
  Switches().LogFileLocation = missing;
  CaughtStandardError caught(pathOf(QStringLiteral("stderr.txt")));
  LogAlwaysEventFile(QStringLiteral("first lost"));
  // These losses come 10, 20, 30 and 40 seconds after the first notice, all within its minute, so
  // they are only counted.
  for (int i = 0; i < 4; ++i) {
    now += 10'000;
    LogAlwaysEventFile(QStringLiteral("lost quietly"));
  }
  now += 20'001;  // a minute after the first notice
  LogAlwaysEventFile(QStringLiteral("lost with a notice"));
  LogServiceFile(QStringLiteral("the service log is fine"));
  const QStringList lines = caught.Lines();
  // The clock function refers to the local variable now, so it must not stay installed after the
  // test.
  SetMonotonicClock({});
  ASSERT_EQ(lines.size(), 2) << lines.join(u'|').toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("vistrand: log file ") + missing +
                                  QStringLiteral(": 1 log entries lost")))
      << lines[0].toStdString();
  // Four quiet losses and the one that triggers the notice make 5. The loss told by the first
  // notice is not counted again.
  EXPECT_TRUE(lines[1].contains(QStringLiteral(": 5 log entries lost (cannot write it")))
      << lines[1].toStdString();
  EXPECT_EQ(serviceLogLines().size(), 1);
}

// The log's state (what it held back, the files it holds) is its process object's: the next one
// says a loss afresh.
TEST_F(LogTest, TheLogStateGoesWithItsProcessObject) {
  const QString missing = pathOf(QStringLiteral("no/such/folder/main.log"));
  CaughtStandardError caught(pathOf(QStringLiteral("stderr.txt")));
  for (int run = 0; run < 2; ++run) {
    ProcessParts process;
    // The clock shows the same moment in both runs, so no minute ever passes, and a second notice
    // can only come from fresh state.
    SetMonotonicClock([] { return qint64{1'000'000}; });
    Switches().LogFileLocationSet = true;
    Switches().LogFileLocation = missing;
    LogAlwaysEventFile(QStringLiteral("said"));
    LogAlwaysEventFile(QStringLiteral("held back"));
  }
  // One notice for each run; the second entry of a run stays silent. Calling Lines twice is fine,
  // as the file stays in place.
  EXPECT_EQ(caught.Lines().size(), 2) << caught.Lines().join(u'|').toStdString();
}

// Closes the first modal box that appears and remembers its text.
class ModalBoxWatcher {
 public:
  // A modal box holds up its caller but runs an event loop of its own, so a timer started
  // beforehand can still get at it. Without this the test would wait for a person.
  ModalBoxWatcher() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      // With no box up yet, or some other modal widget, the next tick looks again.
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        // Text and title are copied before the click, since the box may be gone after it.
        text_ = box->text();
        title_ = box->windowTitle();
        box->button(QMessageBox::Ok)->click();
      }
    });
    timer_.start();
  }
  QString text_;
  QString title_;

 private:
  QTimer timer_;
};

TEST_F(LogTest, ErrorBoxIsShownOnlyWhenAttendedWithBitFour) {
  Switches().DebugFlags = kDebugFlagErrorBox;
  {
    // Has to exist before LogError is called, because that call returns only once the box is
    // closed.
    ModalBoxWatcher watcher;
    LogError(QStringLiteral("m, p"), QStringLiteral("shown"), 9);
    EXPECT_EQ(watcher.text_, QStringLiteral("??? m, p() ??? ERROR, Line: 9, shown"));
    EXPECT_EQ(watcher.title_, QStringLiteral("Vistrand"));
  }
  Switches().blnUnattended = true;
  {
    ModalBoxWatcher watcher;
    LogError(QStringLiteral("m, p"), QStringLiteral("not shown"), 9);
    QCoreApplication::processEvents();
    EXPECT_TRUE(watcher.text_.isEmpty());
  }
  // The box comes on top of the log line: both errors were written, shown or not.
  EXPECT_EQ(mainLogLines().size(), 2);
}

}  // namespace
}  // namespace vistrand
