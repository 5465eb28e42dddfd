#include <gtest/gtest.h>

#include "client/EventWait.h"
#include "dvr/DisplayWindows.h"
#include "dvr/StandbyLookRound.h"
#include "dvr/frmDisplayTemplate.h"
#include "dvrsim/DvrSimulator.h"
#include "hostdb/DatabaseConnection.h"
#include "hostdb/DatabaseWorker.h"
#include "hostdb/ScratchDatabase.h"
#include "hostdb/loginpool/LoginTakeBatch.h"
#include "server/ServerFixture.h"
#include "wsprotocol/DvrEventRecord.h"

namespace vistrand::test {
namespace {

using ws::WaitUntil;

// A server object on a real host database of the test's kind whose DVR's one
// login a live host elsewhere holds: it stands by, quietly, and the process's
// round of standby looks (its timer's handler called here) finds the login
// once its holder gives it back.
class StandbyLookTest : public ServerFixture, public ::testing::WithParamInterface<DatabaseKind> {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<ScratchDatabase>(GetParam());
    VISTRAND_REQUIRE_DATABASE(*scratch_);
    ServerFixture::SetUp();
    DvrSimulatorSettings settings = DvrSettings();
    settings.keepAliveMs = 0;
    dvr = std::make_unique<DvrSimulator>(settings);
    ASSERT_TRUE(dvr->listen());
    other = std::make_unique<DatabaseConnection>();
    ASSERT_TRUE(other->Open(ConnectionString()));
  }
  void TearDown() override {
    other.reset();
    client.reset();
    ServerFixture::TearDown();
    dvr.reset();
    scratch_.reset();
  }
  QString ConnectionString() const override {
    return scratch_ ? scratch_->connectionString() : ServerFixture::ConnectionString();
  }
  QStringList EventNumbers() {
    for (const QByteArray& record : client->TakeRecords())
      if (ws::WorkstationClient::IsEventRecord(record))
        events << QString::fromUtf8(record.split('\x1a').value(1));
    return events;
  }
  // The other host, on a connection of its own, takes the one login under its name and a live lease:
  // true when it got it.
  bool OtherHostTakes() {
    return RunProcedure(*other, QStringLiteral("usp_DVR_Tarsen_Users_Select"), 9,
                        {{QStringLiteral("@ID_DVR_Config"), QString::number(dvrId)},
                         {QStringLiteral("@Holder"), kOtherHost},
                         {QStringLiteral("@LeaseSeconds"), QStringLiteral("5")}})
               .RowCount() == 1;
  }
  // The other host gives it back (a host that closes).
  void OtherHostGivesBack() {
    RunProcedure(*other, QStringLiteral("usp_DVR_Tarsen_Users_Update"), 1,
                 {{QStringLiteral("@ID_DVR_Config"), QString::number(dvrId)},
                  {QStringLiteral("@UserName"), kDvrUser},
                  {QStringLiteral("@Holder"), kOtherHost}});
  }
  // A server object of the simulated DVR started: its window, null when the start failed.
  std::shared_ptr<frmDisplayTemplate> StartServerObject(std::shared_ptr<clsVistrand>& server) {
    server = NewServerObject();
    QStringList sCmd = Configuration(3);
    sCmd[2] = sCmd[3] = QString::number(dvr->port());
    if (!Start(server, sCmd)) return nullptr;
    return DisplayWindowAt(3);
  }
  // One round of looks, to its answers.
  void LookOnce() {
    StandbyLookRound::Process().TimerStandbyLookRound();
    ASSERT_TRUE(WaitUntil([] { return !StandbyLookRound::Process().IsUnderWay(); }));
  }

  const QString kOtherHost = QStringLiteral("hostb/1-3-9001@1a2b3c4d.4242.99");
  std::unique_ptr<ScratchDatabase> scratch_;
  std::unique_ptr<DatabaseConnection> other;
  std::unique_ptr<DvrSimulator> dvr;
  std::unique_ptr<ws::WorkstationClient> client;
  QStringList events;
};

TEST_P(StandbyLookTest, AStandbyTellsNobodyAndServesAtTheFirstLookAfterTheHolderGivesTheLoginBack) {
  ASSERT_TRUE(OtherHostTakes());
  std::shared_ptr<clsVistrand> server;
  const auto window = StartServerObject(server);
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->ConnectRetry.standby());
  EXPECT_FALSE(window->ConnectRetry.pending()) << "the round looks, not a timer of the window's own";
  EXPECT_TRUE(StandbyLookRound::Process().IsTicking());
  EXPECT_TRUE(MainLogHas(QStringLiteral("ConnectRetry(") + window->ID +
                         QStringLiteral(") standby: every DVR login of this DVR is held by operator1 by ") +
                         kOtherHost));
  EXPECT_FALSE(MainLogHas(QStringLiteral("no free DVR login")));
  // The start's take, refused on the worker, is all: no second take on the event loop before it stands by.
  EXPECT_FALSE(MainLogHas(QStringLiteral("modTarsenAll, GetTarsenUser()-5 BEGIN")));
  client = ConnectedClient(server->ServerPort());
  ASSERT_TRUE(client);

  // Still held: the look changes nothing and sends nothing.
  LookOnce();
  EXPECT_TRUE(window->ConnectRetry.standby());
  EXPECT_TRUE(dvr->requests().isEmpty());

  // Given back by its holder (a host that closes): the next look takes it and logs in.
  OtherHostGivesBack();
  LookOnce();
  // Its take is the look-up worker's, with the other takes of the pass: nothing leaves before it is stored.
  EXPECT_TRUE(window->ConnectRetry.takeUnderWay());
  EXPECT_TRUE(dvr->requests().isEmpty());
  ASSERT_TRUE(WaitUntil([&] {
    return server->Connected() && EventNumbers().contains(QString::number(kEventConnectionAccepted));
  }));
  EXPECT_FALSE(window->ConnectRetry.standby());
  EXPECT_FALSE(StandbyLookRound::Process().IsTicking()) << "no standby left to look for";
  EXPECT_EQ(EventNumbers(), QStringList{QString::number(kEventConnectionAccepted)});
  EXPECT_EQ(window->UserName, kDvrUser);
  EXPECT_EQ(dvr->loggedInCount(), 1);
}

// A standby whose look finds the login free while its window closes: the take (the look-up worker's)
// sends nothing to the DVR and leaves the login free, not taken or given back.
TEST_P(StandbyLookTest, AStandbyClosingWhileItsTakeIsOnItsWayLeavesTheLoginFree) {
  const struct {
    const char* name;
    bool jobSent;  // the take on the worker already (given back when answered), or not sent at all
  } cases[] = {{"closing before the take leaves", false}, {"closing while the worker takes", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_TRUE(OtherHostTakes());
    std::shared_ptr<clsVistrand> server;
    const auto window = StartServerObject(server);
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->ConnectRetry.standby());

    OtherHostGivesBack();
    LookOnce();
    ASSERT_TRUE(window->ConnectRetry.takeUnderWay());
    if (c.jobSent) LoginTakeBatch::Process().SendAsked();
    window->ConnectRetry.Closing();
    ASSERT_TRUE(WaitUntil(
        [&] { return LoginTakeBatch::Process().Waiting() == 0 && !window->ConnectRetry.takeUnderWay(); }));
    EXPECT_TRUE(dvr->requests().isEmpty());
    EXPECT_TRUE(window->UserName.isEmpty());
    EXPECT_TRUE(OtherHostTakes()) << "the login was left free";
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, StandbyLookTest,
                         ::testing::Values(DatabaseKind::Sqlite, DatabaseKind::PostgreSql),
                         [](const auto& info) { return std::string(DatabaseKindName(info.param)); });

}  // namespace
}  // namespace vistrand::test
