#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <array>
#include <memory>

#include "client/EventWait.h"
#include "components/encryption/EncryptionObject.h"
#include "components/encryption/KeyFile.h"
#include "dvrsim/DvrSimulator.h"
#include "hostdb/DatabaseAdministration.h"
#include "hostdb/DatabaseConnection.h"
#include "hostdb/DatabaseWorker.h"
#include "hostdb/ScratchDatabase.h"
#include "support/ProgramFolderFixture.h"
#include "support/ProgramRun.h"
#include "support/ReservedPort.h"
#include "support/RunningProgram.h"

namespace vistrand::test {
namespace {

using ws::WaitUntil;

constexpr int kDvrs = 30;
constexpr int kHosts = 3;
constexpr int kLeaseSeconds = 1;  // a host gone is seen, and its logins lapse, after 3 s
constexpr int kGraceSeconds =
    6;  // longer than a look at the pool (5 s): a DVR handed over goes to the joiner
const QString kUser = QStringLiteral("operator1");
const QString kPassword = QStringLiteral("shared-pass");

// Three real service processes on one PostgreSQL, each configured for the
// same thirty simulated DVRs (one login each). The DVR side records the most
// links ever logged in on one login, so that a handover or a takeover that
// logged in before the other host let go shows however briefly it lasted.
class SharesAcrossHostsTest : public ProgramFolderFixture {
 protected:
  void SetUp() override {
    ProgramFolderFixture::SetUp();
    scratch_ = std::make_unique<ScratchDatabase>(DatabaseKind::PostgreSql);
    VISTRAND_REQUIRE_DATABASE(*scratch_);
    KeyFile::Create(pathOf(QStringLiteral("vistrand.key")));
    DatabaseAdministration admin(scratch_->connectionString());
    const QString encrypted = EncryptionObject(pathOf(QStringLiteral("vistrand.key"))).Encrypt(kPassword);
    for (int i = 0; i < kDvrs; ++i) {
      const QString address = QStringLiteral("127.0.0.%1").arg(10 + i);
      keys_[i] = admin.AddDvr(address, QStringLiteral("DVR %1").arg(i), QStringLiteral("S%1").arg(i));
      admin.AddUser(keys_[i], kUser, encrypted);
      DvrSimulatorSettings settings;
      settings.logicalName = QStringLiteral("Vistrand-%1").arg(i);
      settings.listenAddress = address;
      settings.users = {{kUser, kPassword}};
      dvrs_[i] = std::make_unique<DvrSimulator>(settings);
      ASSERT_TRUE(dvrs_[i]->listen(0)) << qPrintable(address);
    }
    for (int host = 0; host < kHosts; ++host) writeConfiguration(host);
    connection_.OpenOrFail(scratch_->connectionString());
  }
  void TearDown() override {
    for (auto& host : hosts_) host.reset();
    for (auto& dvr : dvrs_) dvr.reset();
    connection_.Close();
    scratch_.reset();
    ProgramFolderFixture::TearDown();
  }

  QString folderOf(int host) const { return pathOf(QStringLiteral("host-%1").arg(host + 1)); }
  // Host N's server objects have the ID prefix N + 1, which their holder names carry.
  void writeConfiguration(int host) {
    QString text = QStringLiteral(
                       "[database]\nconnection=\"%1\"\nkey_file=%2\n"
                       "[host]\nshare_grace_seconds=%3\nclose_timeout_seconds=20\n")
                       .arg(scratch_->connectionString(), pathOf(QStringLiteral("vistrand.key")))
                       .arg(kGraceSeconds);
    for (int i = 0; i < kDvrs; ++i) {
      const ReservedPort& port = *ports_.emplace_back(std::make_unique<ReservedPort>());
      text += QStringLiteral(
                  "[dvr.d%1]\naddress=%2\ncommand_port=%3\nlive_port=%3\nlisten_port=%4\nindex=%1\n"
                  "name=DVR %1\nid_prefix=%5\nconfig_key=%6\nlogin_lease_seconds=%7\n")
                  .arg(i)
                  .arg(dvrs_[i]->address())
                  .arg(dvrs_[i]->port())
                  .arg(port.port())
                  .arg(host + 1)
                  .arg(keys_[i])
                  .arg(kLeaseSeconds);
    }
    QDir().mkpath(folderOf(host));
    QFile file(folderOf(host) + QStringLiteral("/vistrand.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
  }
  void start(int host) {
    hosts_[host] = std::make_unique<RunningProgram>();
    ASSERT_TRUE(hosts_[host]->start(folderOf(host), {QStringLiteral("run"), QStringLiteral("--config"),
                                                     folderOf(host) + QStringLiteral("/vistrand.ini")}));
  }

  // How many DVRs each host holds the login of under a live lease, from the host database.
  std::array<int, kHosts> served() {
    std::array<int, kHosts> counts{};
    static const QRegularExpression prefix(QStringLiteral("/(\\d+)-\\d+-\\d+@"));
    for (const std::int32_t key : keys_) {
      for (RecordSet rows = RunProcedure(connection_, QStringLiteral("usp_DVR_Tarsen_Users_Select"), 1,
                                         {{QStringLiteral("@ID_DVR_Config"), QString::number(key)}});
           !rows.AtEnd(); rows.MoveNext()) {
        if (rows.Field(QStringLiteral("blnTaken")).toInt() == 0) continue;
        if (rows.Field(QStringLiteral("LeaseAge")).toInt() >
            3 * rows.Field(QStringLiteral("LeaseSeconds")).toInt())
          continue;  // lapsed
        const auto match = prefix.match(rows.Text(QStringLiteral("Holder")));
        const int host = match.hasMatch() ? match.captured(1).toInt() - 1 : -1;
        if (host >= 0 && host < kHosts) ++counts[static_cast<std::size_t>(host)];
      }
    }
    return counts;
  }
  int loggedIn() const {
    int count = 0;
    for (const auto& dvr : dvrs_) count += dvr->loggedInCount();
    return count;
  }
  int mostOnOneLogin() const {
    int most = 0;
    for (const auto& dvr : dvrs_) most = std::max(most, dvr->mostLoggedInPerLogin());
    return most;
  }
  int emptyLogIns() const {
    int count = 0;
    for (const auto& dvr : dvrs_) count += dvr->emptyLogIns();
    return count;
  }
  // Waits, looking twice a second, until the hosts serve as expected and the DVRs have that many log-ins.
  bool waitForShares(const std::array<int, kHosts>& expected, int timeoutMs) {
    const int total = expected[0] + expected[1] + expected[2];
    return WaitUntil(
        [&] {
          WaitUntil([] { return false; }, 500);
          last_ = served();
          return last_ == expected && loggedIn() == total;
        },
        timeoutMs);
  }
  std::string shares() const {
    return QStringLiteral("hosts serve %1 / %2 / %3, the DVRs have %4 log-ins, at most %5 on one login")
        .arg(last_[0])
        .arg(last_[1])
        .arg(last_[2])
        .arg(loggedIn())
        .arg(mostOnOneLogin())
        .toStdString();
  }
  QJsonObject statusOf(int host) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VISTRAND_HOME"), folderOf(host));
    const ProgramRun run = RunToEnd(QStringLiteral(VISTRAND_PROGRAM),
                                    {QStringLiteral("status"), QStringLiteral("--json")}, environment);
    return QJsonDocument::fromJson(run.out.toUtf8()).object();
  }

  std::unique_ptr<ScratchDatabase> scratch_;
  DatabaseConnection connection_;
  std::array<std::int32_t, kDvrs> keys_{};
  std::array<std::unique_ptr<DvrSimulator>, kDvrs> dvrs_;
  std::vector<std::unique_ptr<ReservedPort>> ports_;
  std::array<std::unique_ptr<RunningProgram>, kHosts> hosts_;
  std::array<int, kHosts> last_{};
};

TEST_F(SharesAcrossHostsTest, ThreeHostsShareThirtyDvrsLoseOneAndGetItBackWithOneLogInPerLogin) {
  for (int host = 0; host < kHosts; ++host) start(host);
  // Whoever started first took what it could; handovers, one a period per host, bring each to its share.
  EXPECT_TRUE(waitForShares({10, 10, 10}, 120000)) << shares() << hosts_[0]->output().toStdString();
  const QJsonObject hosts = statusOf(0).value(u"hosts").toObject();
  EXPECT_EQ(hosts.value(u"live").toInt(), 3) << QJsonDocument(hosts).toJson().toStdString();
  EXPECT_EQ(hosts.value(u"share").toInt(), 10) << QJsonDocument(hosts).toJson().toStdString();
  EXPECT_EQ(hosts.value(u"serving").toInt(), 10) << QJsonDocument(hosts).toJson().toStdString();

  // kill -9: the two survivors split its ten once its row and its leases have run out.
  hosts_[2]->process().kill();
  ASSERT_TRUE(hosts_[2]->finished(10000));
  EXPECT_TRUE(waitForShares({15, 15, 0}, 60000)) << shares() << hosts_[0]->output().toStdString();

  // Back again: it gets its share by handovers, each DVR let go before it logs in.
  start(2);
  EXPECT_TRUE(waitForShares({10, 10, 10}, 90000)) << shares() << hosts_[2]->output().toStdString();
  EXPECT_GE(statusOf(0).value(u"hosts").toObject().value(u"handovers").toInt(), 5);

  EXPECT_EQ(mostOnOneLogin(), 1) << shares();
  EXPECT_EQ(emptyLogIns(), 0);
  // A clean exit gives every login back and removes the host's row.
  for (int host = 0; host < kHosts; ++host) hosts_[host]->signal(SIGTERM);
  for (int host = 0; host < kHosts; ++host) {
    ASSERT_TRUE(hosts_[host]->finished(60000)) << hosts_[host]->output().toStdString();
    EXPECT_EQ(hosts_[host]->process().exitCode(), 0) << hosts_[host]->output().toStdString();
  }
  EXPECT_EQ(served(), (std::array<int, kHosts>{0, 0, 0}));
  EXPECT_EQ(RunProcedure(connection_, QStringLiteral("usp_DVR_Hosts_Select"), 1, {}).RowCount(), 0);
  EXPECT_EQ(mostOnOneLogin(), 1) << shares();
}

}  // namespace
}  // namespace vistrand::test
