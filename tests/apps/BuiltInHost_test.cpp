#include "host/BuiltInHost.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSignalSpy>

#include "client/EventWait.h"
#include "client/WorkstationClient.h"
#include "dvr/DisplayWindows.h"
#include "dvr/DvrTable.h"
#include "foundation/Clock.h"
#include "server/ConfigurationArray.h"
#include "server/ServerProcessState.h"
#include "server/clsVistrand.h"
#include "support/DvrTestBed.h"
#include "support/ProgramFolderFixture.h"
#include "support/ReservedPort.h"

namespace vistrand::host {
namespace {

class BuiltInHostTest : public test::ProgramFolderFixture {
 protected:
  void SetUp() override {
    ProgramFolderFixture::SetUp();
    bed_ = std::make_unique<test::DvrTestBed>();
    port_ = reserved_.port();
    BuiltInHost::RegisterComponents(bed_->configuration(port_));
    test::DvrTestBed::RegisterStandInEncryption();
    log_ = std::make_shared<HostEventLog>(DefaultHostEventLogPath());
    host_ = std::make_unique<BuiltInHost>(bed_->configuration(port_), log_);
  }
  QString events() const { return linesOf(DefaultHostEventLogPath()).join(u'\n'); }
  bool loggedIn() { return bed_->simulator().loggedInCount() == 1; }
  // The five-second wait before "Form Closed" ends as soon as a server object begins it.
  bool FormClosedWaitsEnd() {
    return ws::WaitUntil(
        [] {
          const std::vector<std::shared_ptr<clsVistrand>> waiting = FormClosedHolds();
          for (const auto& server : waiting) server->TimerFormClosed_Timer();
          return !waiting.empty();
        },
        15000);
  }

  std::unique_ptr<test::DvrTestBed> bed_;
  // Held for the whole test, so no other test's socket takes it before the listen.
  test::ReservedPort reserved_;
  quint16 port_ = 0;
  std::shared_ptr<HostEventLog> log_;
  std::unique_ptr<BuiltInHost> host_;
};

TEST_F(BuiltInHostTest, StartsEachDvrAndClosesItThroughTheHandshake) {
  ASSERT_EQ(host_->start(), 1);
  ASSERT_TRUE(ws::WaitUntil([&] { return loggedIn(); }, 10000)) << events().toStdString();
  // The workstations reach the server object on the configured port.
  ws::WorkstationClient workstation;
  workstation.ConnectTo(QHostAddress::LocalHost, port_);
  ASSERT_TRUE(ws::WaitUntil([&] { return workstation.IsReady(); }));
  workstation.SendRecord({"41"});
  // The DVR's log-in may still be on its way to the server object: its event record can come first.
  const QByteArray reply(
      "\x18"
      "41\x1a"
      "OK\x19");
  QList<QByteArray> records;
  EXPECT_TRUE(ws::WaitUntil([&] {
    records += workstation.TakeRecords();
    return records.contains(reply);
  })) << records.size();

  // A command that changes something is written to the service log with the client's address; a ping is not.
  workstation.SendRecord({"40", "3", "15"});
  EXPECT_TRUE(ws::WaitUntil([&] {
    return serviceLogLines().join(u'\n').contains(QStringLiteral("workstation command 40 from client "));
  })) << serviceLogLines().join(u'\n').toStdString();
  const QString serviceLog = serviceLogLines().join(u'\n');
  EXPECT_TRUE(serviceLog.contains(
      QRegularExpression(QStringLiteral("ProcessDataArrival\\(1-0-%1\\) workstation command 40 from client "
                                        "\\d+ at 127\\.0\\.0\\.1:\\d+ \\(none\\): 3\\|15")
                             .arg(port_))))
      << serviceLog.toStdString();
  EXPECT_FALSE(serviceLog.contains(QStringLiteral("workstation command 41")));

  QSignalSpy closed(host_.get(), &BuiltInHost::closed);
  host_->close();
  ASSERT_TRUE(FormClosedWaitsEnd()) << events().toStdString();
  ASSERT_TRUE(ws::WaitUntil([&] { return !closed.isEmpty(); })) << events().toStdString();
  EXPECT_TRUE(closed.front().at(0).toBool());
  EXPECT_TRUE(host_->openDvrs().isEmpty());
  EXPECT_EQ(DisplayWindowAt(0), nullptr);
  const QString log = events();
  EXPECT_TRUE(
      log.contains(QStringLiteral("callback 1-0-%1: CallbackTarsen(lID=0, sData=Can Close Form").arg(port_)))
      << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("CallbackTarsen(lID=0, sData=Form Closed")));
  EXPECT_TRUE(log.contains(QStringLiteral("MESSAGE>CONNECTED AND LOGGED IN")));
  // The event history holds what the workstations were sent, with its DVR.
  EXPECT_TRUE(
      log.contains(QStringLiteral("workstations 1-0-%1: DVRSendEvent(sEvent=^X44^Z10322^Z").arg(port_)))
      << log.toStdString();
  EXPECT_FALSE(log.contains(QString::fromLatin1(test::DvrTestBed::kPassword)));
}

// Thousands of DVRs closing at once must not hold the event loop: the close
// asks them a slice of the loop's time at a time, and the loop turns between.
TEST_F(BuiltInHostTest, TheCloseAsksTheDvrsToCloseASliceOfTheEventLoopAtATime) {
  auto twoDvrs = bed_->configuration(port_);
  const test::ReservedPort secondPort;
  DvrSettings second = twoDvrs.dvrs.front();
  second.section = QStringLiteral("dvr.second");
  second.sCommands[configuration::kDvrIndex] = QStringLiteral("1");
  second.sCommands[configuration::kListenPort] = QString::number(secondPort.port());
  twoDvrs.dvrs.push_back(second);
  BuiltInHost host(twoDvrs, log_);
  ASSERT_EQ(host.start(), 2);
  ASSERT_TRUE(ws::WaitUntil([&] { return loggedIn(); }, 10000));
  const auto closing = [&] {
    return int(host.serverObject(0)->blnDeviceFormCloseServer()) +
           int(host.serverObject(1)->blnDeviceFormCloseServer());
  };
  qint64 now = MonotonicMilliseconds();
  SetMonotonicClock([&] { return now += 30; });  // each DVR's close takes longer than a slice
  QSignalSpy closed(&host, &BuiltInHost::closed);
  host.close();
  EXPECT_EQ(closing(), 1) << "the second waits for the loop's next turn";
  QCoreApplication::processEvents();
  EXPECT_EQ(closing(), 2);
  SetMonotonicClock({});
  // Each five-second wait before "Form Closed" ends as soon as it begins.
  ASSERT_TRUE(ws::WaitUntil(
      [&] {
        const std::vector<std::shared_ptr<clsVistrand>> waiting = FormClosedHolds();
        for (const auto& server : waiting) server->TimerFormClosed_Timer();
        return !closed.isEmpty();
      },
      15000))
      << events().toStdString();
  EXPECT_TRUE(closed.front().at(0).toBool());
  EXPECT_EQ(bed_->simulator().loggedInCount(), 0);
}

TEST_F(BuiltInHostTest, ADvrThatNeverAnswersTheCloseEndsAtTheBound) {
  ASSERT_EQ(host_->start(), 1);
  ASSERT_TRUE(ws::WaitUntil([&] { return loggedIn(); }, 10000));
  bed_->simulator().faults().silent = true;
  QSignalSpy closed(host_.get(), &BuiltInHost::closed);
  host_->close();
  QCoreApplication::processEvents();
  EXPECT_TRUE(closed.isEmpty());
  EXPECT_EQ(host_->openDvrs(), QStringList{QStringLiteral("Test DVR (1-0-%1)").arg(port_)});
  host_->onCloseTimeout();
  ASSERT_EQ(closed.size(), 1);
  EXPECT_FALSE(closed.front().at(0).toBool());
  EXPECT_TRUE(mainLogLines().join(u'\n').contains(QStringLiteral("not closed within 30 s: Test DVR")));
}

TEST(BuiltInHostLines, ThousandsOfOpenDvrsMakeALineOfTheFirstTenAndACount) {
  QStringList names;
  for (int i = 0; i < 6000; ++i) names << QStringLiteral("Load DVR %1 (1-%1-%2)").arg(i).arg(25000 + i);
  const QString line = BuiltInHost::FewNamed(names);
  EXPECT_TRUE(line.startsWith(QStringLiteral("Load DVR 0 (1-0-25000), Load DVR 1 (1-1-25001)")));
  EXPECT_TRUE(line.endsWith(QStringLiteral("Load DVR 9 (1-9-25009) and 5990 more")));
  EXPECT_EQ(BuiltInHost::FewNamed(names.mid(0, 2)),
            QStringLiteral("Load DVR 0 (1-0-25000), Load DVR 1 (1-1-25001)"));
}

TEST_F(BuiltInHostTest, AFailedStartIsReportedAndClosesAtOnce) {
  auto configuration = bed_->configuration(port_);
  configuration.databaseConnection = QStringLiteral("sqlite:missing-folder/none.db");
  BuiltInHost host(configuration, log_);
  EXPECT_EQ(host.start(), 0);
  ASSERT_EQ(host.startFailures().size(), 1);
  EXPECT_TRUE(host.startFailures().front().contains(QStringLiteral("Initialize failed")));
  // The watch shows the DVR as not started rather than leaving it out.
  const std::vector<DvrWatch> watched = WatchedDvrs().Dvrs();
  const auto dvr = std::find_if(watched.begin(), watched.end(),
                                [&](const DvrWatch& d) { return d.id == configuration.dvrs.front().id(); });
  ASSERT_NE(dvr, watched.end());
  EXPECT_EQ(dvr->state, DvrLinkState::NotStarted);
  EXPECT_TRUE(dvr->failure.contains(QStringLiteral("Initialize failed")));
  QSignalSpy closed(&host, &BuiltInHost::closed);
  host.close();
  if (closed.isEmpty()) {
    EXPECT_TRUE(ws::WaitUntil([&] { return !closed.isEmpty(); }, 15000));
  }
}

}  // namespace
}  // namespace vistrand::host
