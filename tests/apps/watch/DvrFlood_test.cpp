// The service beside a DVR that floods it: its logs stay bounded, the lines the
// DVR causes are cut and limited, and the quiet DVR beside it loses nothing.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <map>
#include <ostream>

#include "client/EventWait.h"
#include "foundation/LimitedLog.h"
#include "foundation/Log.h"
#include "load/FloodFigures.h"
#include "load/WorkstationEvents.h"
#include "watch/WatchedSite.h"

namespace vistrand::test {
namespace {

constexpr qint64 kEventLogBytes = 256 * 1024;
constexpr int kEventLogKeptFiles = 2;
// What the main log may take for a whole flood: a few lines of each kind and their summaries.
constexpr qint64 kMainLogGrowthBytes = 256 * 1024;
constexpr int kQuietAlarms = 6;
// No main-log line is longer: what a DVR sent is cut to 512 characters in it.
constexpr qsizetype kLongestLine = 2048;

// The tag names of a text that never close, one after another, with values of size bytes.
QString UnclosedElements(int bytes) {
  return QStringLiteral("<EVENT>EventPolling</EVENT><VS>Vistrand-0</VS><CHANNEL>") + QString(bytes, u'7');
}

// The DVR's own report with a field of bytes.
QString HugeFieldReport(int channel, int bytes) {
  return QStringLiteral(
             "<EVENT>EventPolling</EVENT><VS>Vistrand-0</VS><CHANNEL>%1</CHANNEL><TYPE>Alarm</TYPE>"
             "<STATUS>Set</STATUS><TIMESTAMP>%2</TIMESTAMP>")
      .arg(channel)
      .arg(QString(bytes, u'9'));
}

// The heads of the lines written most often, with their numbers, for a log that grew too much.
std::string CommonestLines(const QStringList& lines) {
  std::map<QString, int> heads;
  for (const QString& line : lines) ++heads[line.section(u'\t', 1).left(100)];
  std::multimap<int, QString> byCount;
  for (const auto& [head, count] : heads) byCount.emplace(count, head);
  std::string text;
  int shown = 0;
  for (auto it = byCount.rbegin(); it != byCount.rend() && shown < 8; ++it, ++shown)
    text += std::to_string(it->first) + "x " + it->second.toStdString() + "\n";
  return text;
}

struct FloodCase {
  const char* name;
  std::function<void(DvrSimulator&)> flood;  // what the flooding DVR does, from about now on
  QString limitedLine;  // a line the DVR causes, written a few times and then counted; empty: none
  QString limitedKind;  // its kind, which the summary names
  QString sample;       // what it sent, found only cut short in a line (or in none)
};

void PrintTo(const FloodCase& c, std::ostream* out) { *out << c.name; }

class DvrFloodTest : public WatchedSite, public ::testing::WithParamInterface<FloodCase> {
 protected:
  // The quiet DVR's alarms seen by its workstation: channel to the event numbers, in order.
  std::map<int, QStringList> quietEvents_;
};

TEST_P(DvrFloodTest, TheLogsStayBoundedAndTheQuietDvrLosesNothing) {
  const FloodCase& c = GetParam();
  build(kLobbyAndDock, "[host]\nevent_log_max_bytes=" + QByteArray::number(kEventLogBytes) +
                           "\nevent_log_kept_files=" + QByteArray::number(kEventLogKeptFiles) + "\n");
  startService();
  ASSERT_TRUE(serviceSaid(QStringLiteral("2 of 2 DVR(s) started"), 30000)) << serviceOutput().toStdString();
  ASSERT_TRUE(ws::WaitUntil(
      [&] { return simulators_[0]->pollingCount() == 1 && simulators_[1]->pollingCount() == 1; }, 30000));
  load::WorkstationEvents workstation([&](const QString&, const QString& eventId, const QString& text) {
    // An alarm's start names its camera ("camera N", the site names none), its end its input.
    const QStringList words = text.split(u' ');
    if (words.size() == 2 && (words[0] == u"camera" || words[0] == u"input"))
      quietEvents_[words[1].toInt()].append(eventId);
  });
  workstation.Connect({listenPorts_[1]->port()});
  ASSERT_TRUE(ws::WaitUntil([&] { return workstation.Connected() == 1; }, 10000));
  const qint64 logsBefore = load::LogBytes(folder());
  const qint64 mainLogBefore = QFileInfo(MainLogPath()).size();

  c.flood(*simulators_[0]);
  for (int channel = 1; channel <= kQuietAlarms; ++channel) {
    simulators_[1]->reportEvent(QStringLiteral("Alarm"), channel, QStringLiteral("Set"));
    ws::WaitUntil([] { return false; }, 50);
    simulators_[1]->reportEvent(QStringLiteral("Alarm"), channel, QStringLiteral("Reset"));
    ws::WaitUntil([] { return false; }, 150);
  }
  // Every alarm of the quiet DVR reaches its workstation, each once.
  EXPECT_TRUE(ws::WaitUntil([&] { return quietEvents_.size() == std::size_t(kQuietAlarms); }, 20000))
      << quietEvents_.size();
  ws::WaitUntil([] { return false; }, 300);
  for (const auto& [channel, events] : quietEvents_)
    EXPECT_EQ(events, QStringList({QStringLiteral("10334"), QStringLiteral("10312")})) << "input " << channel;

  // Still serving: the quiet DVR logged in, and a new alarm of it arrives.
  const StatusRun status = this->status();
  EXPECT_TRUE(status.out.contains(u"Dock  127.0.0.1  logged in since")) << status.out.toStdString();
  simulators_[1]->reportEvent(QStringLiteral("Alarm"), kQuietAlarms + 1, QStringLiteral("Set"));
  EXPECT_TRUE(ws::WaitUntil([&] { return quietEvents_.count(kQuietAlarms + 1) == 1; }, 10000));
  stopService();

  // Bounded: the event history at its cap and the main log a few lines of each kind.
  EXPECT_LE(load::LogBytes(folder()) - logsBefore,
            (kEventLogKeptFiles + 1) * kEventLogBytes + kMainLogGrowthBytes);
  const QStringList lines = mainLogLines();
  EXPECT_LE(QFileInfo(MainLogPath()).size() - mainLogBefore, kMainLogGrowthBytes) << CommonestLines(lines);
  qsizetype longest = 0;
  for (const QString& line : lines) longest = std::max(longest, line.size());
  EXPECT_LE(longest, kLongestLine) << CommonestLines(lines);
  // What the DVR sent is in a line only cut to its bound, with its length.
  for (const QString& line : lines.filter(c.sample))
    EXPECT_TRUE(line.contains(u" characters") && !line.contains(c.sample.repeated(64)))
        << line.left(300).toStdString();
  if (c.limitedLine.isEmpty()) {
    EXPECT_TRUE(lines.filter(c.sample).isEmpty()) << lines.filter(c.sample).value(0).left(300).toStdString();
    return;
  }
  // A few lines, then counted: the summary says how many, at the latest when the window goes.
  const qsizetype limited = lines.filter(c.limitedLine).size();
  EXPECT_GE(limited, 1) << CommonestLines(lines);
  EXPECT_LE(limited, LimitedLog::kFirstLines) << CommonestLines(lines);
  const QStringList summaries = lines.filter(QStringLiteral(" more in the last minute: ") + c.limitedKind);
  if (limited == LimitedLog::kFirstLines) {
    EXPECT_FALSE(summaries.isEmpty()) << CommonestLines(lines);
  }
  static const QRegularExpression count(QStringLiteral("ERROR, (\\d+) more in the last minute"));
  for (const QString& summary : summaries) EXPECT_GT(count.match(summary).captured(1).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Floods, DvrFloodTest,
    ::testing::Values(
        // The flooding DVR reports channels the site never named: one line per alert would be 10,000.
        FloodCase{"AFloodingDvr", [](DvrSimulator& dvr) { dvr.startStorm(10000, 1); },
                  QStringLiteral("GenerateAlert(1-0-"),
                  QStringLiteral("alerts: the camera is not in the database"), QStringLiteral("<EVENT>")},
        FloodCase{"ADvrWithHugeFields",
                  [](DvrSimulator& dvr) {
                    for (int k = 0; k < 300; ++k) dvr.sendToAll(HugeFieldReport(k % 16 + 1, 60 * 1024));
                  },
                  QStringLiteral("999999999"), QStringLiteral("reports without a usable TIMESTAMP"),
                  QStringLiteral("999999999")},
        // Refused by the parser, and so dropped without a line.
        FloodCase{"LinesWithAnElementThatNeverCloses",
                  [](DvrSimulator& dvr) {
                    for (int k = 0; k < 300; ++k) dvr.sendToAll(UnclosedElements(60 * 1024));
                  },
                  QString(), QString(), QStringLiteral("77777777")},
        // After every log-in: the link takes no more than its cap, ends, and logs in again.
        FloodCase{"AnElementThatNeverClosesOnALineThatNeverEnds",
                  [](DvrSimulator& dvr) {
                    dvr.faults().unendingLine = true;
                    dvr.dropLinks();
                  },
                  QStringLiteral("a line from the DVR is longer than 65536 bytes"),
                  QStringLiteral("lines longer than 65536 bytes"), QStringLiteral("77777777")}),
    [](const ::testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vistrand::test
