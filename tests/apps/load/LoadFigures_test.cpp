// vistrand-load's figures: what it reads from /proc, how it matches host
// events to reports, and its CSV.
#include "load/LoadFigures.h"

#include <gtest/gtest.h>

#include "load/BurstLatencies.h"
#include "load/ProcessStats.h"
#include "load/WorkstationEvents.h"

namespace vistrand::load {
namespace {

TEST(LoadFigures, CpuTimeIsReadPastACommandNameWithBlanksAndParentheses) {
  // pid (comm) state ppid ... utime (14) stime (15) ...
  const QString stat =
      QStringLiteral("4242 (vistrand (x) y) S 1 4242 4242 0 -1 4194560 100 0 0 0 250 130 0 0 20 0 3");
  // The name itself holds blanks and a closing parenthesis, so columns can be counted only after
  // the last one. 250 + 130 ticks at 100 a second make 3.8 s.
  EXPECT_DOUBLE_EQ(CpuSecondsFromStat(stat, 100).value_or(-1), 3.8);
  // Too few columns, or no parentheses, give no value rather than a zero that would pass for a
  // measurement.
  EXPECT_FALSE(CpuSecondsFromStat(QStringLiteral("4242 (short) S 1"), 100));
  EXPECT_FALSE(CpuSecondsFromStat(QStringLiteral("no name at all"), 100));
  // 0.6 s of CPU time in 60 s is one percent of one core.
  EXPECT_DOUBLE_EQ(CorePercent(0.6, 60), 1.0);
}

TEST(LoadFigures, ResidentSetFromTheStatusFile) {
  // VmPeak stands first and is also in kB, so the label decides which line counts; the result is
  // in bytes.
  EXPECT_EQ(RssBytesFromStatus(
                QStringLiteral("Name:\tvistrand\nVmPeak:\t  900 kB\nVmRSS:\t   40960 kB\nThreads:\t3\n")),
            40960 * 1024);
  // A kernel thread has no VmRSS line, which gives no value.
  EXPECT_FALSE(RssBytesFromStatus(QStringLiteral("Name:\tkthreadd\nThreads:\t1\n")));
  EXPECT_TRUE(ProcessRssBytes(getpid()).value_or(0) > 0) << "this process's own";
}

TEST(LoadFigures, MemoryPerDvrIsTakenAgainstTheRunWithTheFewestDvrs) {
  std::vector<LoadFigures> runs(3);
  runs[0].dvrs = 256, runs[0].rssMegabytes = 50;
  runs[1].dvrs = 1, runs[1].rssMegabytes = 34.5;
  runs[2].dvrs = 1000, runs[2].rssMegabytes = 0;  // a run that never got ready
  // The run with one DVR is the baseline: 15.5 MB more for 255 more DVRs is about 62 KB each.
  EXPECT_DOUBLE_EQ(KilobytesPerDvr(runs[0], runs), (50 - 34.5) * 1024 / 255);
  // The baseline measured against itself would divide by zero DVRs, so it gives 0.
  EXPECT_DOUBLE_EQ(KilobytesPerDvr(runs[1], runs), 0);
  // With no memory figure the difference would be negative; 0 is given instead.
  EXPECT_DOUBLE_EQ(KilobytesPerDvr(runs[2], runs), 0);
}

TEST(LoadFigures, HostEventsAreMatchedToTheirReportsEqualKeysInOrder) {
  BurstLatencies burst;
  const QString set = BurstLatencies::Key(QStringLiteral("127.42.0.1"), QStringLiteral("10334"),
                                          QStringLiteral("camera Camera 1"));
  const QString reset =
      BurstLatencies::Key(QStringLiteral("127.42.0.1"), QStringLiteral("10312"), QStringLiteral("input 1"));
  // Two reports share one key, at 100 and 120, with another key between them.
  burst.Expect(set, 100);
  burst.Expect(reset, 110);
  burst.Expect(set, 120);
  // Same event and text but another address, so it must not use up a waiting report.
  EXPECT_FALSE(burst.Seen(BurstLatencies::Key(QStringLiteral("127.42.0.2"), QStringLiteral("10334"),
                                              QStringLiteral("camera Camera 1")),
                          130))
      << "another DVR's event";
  // The oldest report of a key is matched first: 150 - 100 = 50, 160 - 110 = 50, then 200 - 120 =
  // 80.
  EXPECT_TRUE(burst.Seen(set, 150));
  EXPECT_TRUE(burst.Seen(reset, 160));
  EXPECT_TRUE(burst.Seen(set, 200));
  EXPECT_FALSE(burst.Seen(set, 210)) << "each report raises one event";
  EXPECT_EQ(burst.LatenciesMs(), (std::vector<double>{50, 50, 80}));
  EXPECT_EQ(burst.Matched(), burst.Expected());
  EXPECT_DOUBLE_EQ(burst.LastSeenMs(), 200);
  EXPECT_DOUBLE_EQ(PercentileOf(burst.LatenciesMs(), 0.5), 50);
  EXPECT_DOUBLE_EQ(PercentileOf(burst.LatenciesMs(), 1.0), 80);
}

TEST(LoadFigures, AnEventRecordNamesItsDvrEventAndText) {
  QString address, eventId, text;
  const QByteArray record(
      "\x18"
      "44\x1a"
      "10312\x1a"
      "2026/12/30 10:00:00\x1a"
      "L3-C1\x1a"
      "Load DVR 3\x1a"
      "127.42.0.4\x1a"
      "input 1\x1a"
      "5\x1a\x1a\x19");
  // Counting from zero, the event ID is field 1, the address field 5 and the text field 6.
  ASSERT_TRUE(WorkstationEvents::EventOf(record, address, eventId, text));
  EXPECT_EQ(address, QStringLiteral("127.42.0.4"));
  EXPECT_EQ(eventId, QStringLiteral("10312"));
  EXPECT_EQ(text, QStringLiteral("input 1"));
  // A reply with code 41 is no event record and must be turned down.
  EXPECT_FALSE(WorkstationEvents::EventOf(QByteArray("\x18"
                                                     "41\x1a"
                                                     "OK\x19"),
                                          address, eventId, text));
}

TEST(LoadFigures, TheCsvReadsBackWhatItWrote) {
  LoadFigures one;
  one.dvrs = 256;
  one.readySeconds = 1.25;
  one.idleCpuPercent = 0.75;
  one.eventP99Ms = 412.5;
  one.roundTripMedianUs = 120;
  one.floorMedianUs = 100;
  one.loginsFree = 256;
  one.logins = 256;
  // Holds both characters that would split a row: the comma comes back as a semicolon, the line
  // break as a blank.
  one.note = QStringLiteral("3 of 4, said so\nonce");
  LoadFigures two;
  two.dvrs = 1;
  const std::vector<LoadFigures> read = FiguresFromCsv(FiguresCsv({one, two}));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].dvrs, 256);
  EXPECT_DOUBLE_EQ(read[0].readySeconds, 1.25);
  EXPECT_DOUBLE_EQ(read[0].idleCpuPercent, 0.75);
  EXPECT_DOUBLE_EQ(read[0].eventP99Ms, 412.5);
  // Worked out from the two medians read back: 120 / 100.
  EXPECT_DOUBLE_EQ(read[0].MedianRatio(), 1.2);
  EXPECT_EQ(read[0].loginsFree, 256);
  EXPECT_EQ(read[0].note, QStringLiteral("3 of 4; said so once")) << "a note cannot break the CSV";
  EXPECT_EQ(read[1].dvrs, 1);
  EXPECT_TRUE(FiguresFromCsv(QString()).empty());
}

}  // namespace
}  // namespace vistrand::load
