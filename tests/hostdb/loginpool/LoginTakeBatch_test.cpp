#include "hostdb/loginpool/LoginTakeBatch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <thread>

#include "com/HostReferences.h"
#include "foundation/FailureTrap.h"
#include "hostdb/ConnectionString.h"
#include "hostdb/DatabaseAdministration.h"
#include "hostdb/DatabaseBackendFactory.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/DatabaseTestFixture.h"
#include "hostdb/DatabaseWorker.h"
#include "hostdb/HostDatabaseWorkers.h"
#include "watch/SiteWatch.h"

namespace vistrand::test {
namespace {

class ResourceProduct : public HostObject {
 public:
  QString GetResourceString(std::int32_t id) override { return QStringLiteral("resource %1").arg(id); }
};

bool RunUntil(const std::function<bool()>& done) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > 10000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
  }
  return true;
}

struct Answered {
  LoginPoolAnswer answer = LoginPoolAnswer::Failed;
  QString user;
  QString password;
  QString listedWhenAnswered;  // the login's line of the pool's listing, read as the answer came
  LoginPoolLook look;
};

// The process's batch on the look-up worker of a fresh database: the fixture's
// DVR with logins op1 and op2, and DVRs 2 and 3 with one login each.
class LoginTakeBatchTest : public DatabaseTestFixture {
 protected:
  void SetUp() override {
    DatabaseTestFixture::SetUp();
    Host().oOrvinta = std::make_shared<ResourceProduct>();
    DatabaseAdministration admin(connectionString());
    dvr2_ = admin.AddDvr(QStringLiteral("10.1.1.21"), QStringLiteral("Dock"), QStringLiteral("A200"));
    dvr3_ = admin.AddDvr(QStringLiteral("10.1.1.22"), QStringLiteral("Gate"), QStringLiteral("A300"));
    admin.AddUser(dvr2_, QStringLiteral("dock1"), QStringLiteral("encrypted-d"));
    admin.AddUser(dvr3_, QStringLiteral("gate1"), QStringLiteral("encrypted-g"));
    StartHostDatabaseWorkers(connectionString());
  }
  void TearDown() override {
    StopHostDatabaseWorkers();
    Host().oOrvinta.reset();
    DatabaseTestFixture::TearDown();
  }
  QString loginLine(const QString& user) {
    return DatabaseAdministration(connectionString())
        .Listing()
        .filter(QStringLiteral("login ") + user)
        .value(0);
  }
  // Asks each take for receiver; the answers land in answers_, by the take's place.
  void ask(const std::vector<std::pair<std::int32_t, LoginHolder>>& takes,
           const std::shared_ptr<int>& receiver) {
    for (const auto& [dvr, holder] : takes) {
      const std::size_t place = asked_++;
      LoginTake take;
      take.dvrConfig = dvr;
      take.holder = holder;
      LoginTakeBatch::Process().Ask(
          take, receiver,
          [this, place](LoginPoolAnswer answer, const QString& user, const QString& password,
                        const LoginPoolLook& look) {
            if (answers_.empty()) callsAtFirstAnswer_ = Watch().databaseCallDuration.Read().count;
            answers_[place] = {answer, user, password, user.isEmpty() ? QString() : loginLine(user), look};
          });
    }
  }
  bool allAnswered() {
    return RunUntil([this] { return LoginTakeBatch::Process().Waiting() == 0; }) && answers_.size() == asked_;
  }
  // Every later database call on the worker's connection, after what it learns once.
  void warmUp() {
    const auto receiver = std::make_shared<int>();
    ask({{dvr3_, {}}}, receiver);
    ASSERT_TRUE(allAnswered());
    ASSERT_TRUE(ReleaseTarsenUser(dvr3_, QStringLiteral("gate1"), 0));
    answers_.clear();
    asked_ = 0;
  }
  void refuseTakesOf(std::int32_t dvr) {
    const QString id = QString::number(dvr);
    OpenDatabaseBackend(ConnectionString::Parse(connectionString()), BackendOpenMode::ExistingDatabase)
        ->ExecuteScript(
            scratch().kind() == DatabaseKind::Sqlite
                ? QStringLiteral(
                      "CREATE TRIGGER refuse_dvr BEFORE UPDATE ON dvr_tarsen_users "
                      "WHEN old.id_dvr_config = %1 BEGIN SELECT RAISE(ABORT, 'DVR %1 is refused'); "
                      "END;")
                      .arg(id)
                : QStringLiteral("CREATE FUNCTION refuse_dvr() RETURNS trigger LANGUAGE plpgsql AS "
                                 "$$ BEGIN RAISE EXCEPTION 'DVR %1 is refused'; END $$;"
                                 "CREATE TRIGGER refuse_dvr BEFORE UPDATE ON dvr_tarsen_users FOR EACH ROW "
                                 "WHEN (old.id_dvr_config = %1) EXECUTE FUNCTION refuse_dvr();")
                      .arg(id));
  }

  std::int32_t dvr2_ = 0;
  std::int32_t dvr3_ = 0;
  std::map<std::size_t, Answered> answers_;
  std::size_t asked_ = 0;
  std::int64_t callsAtFirstAnswer_ = 0;  // database calls when the first answer came
  const LoginHolder hostA_{QStringLiteral("host-a/1-0-9001"), 10};
  const LoginHolder hostB_{QStringLiteral("host-b/1-0-9002"), 10};
  const LoginHolder hostC_{QStringLiteral("host-c/1-0-9003"), 10};
};

// The takes asked in one pass go in one transaction, and each is answered only
// once it is stored: another host reading the pool then sees it taken.
TEST_P(LoginTakeBatchTest, TakesAskedInOnePassAreStoredTogetherBeforeEachIsAnswered) {
  warmUp();
  const auto receiver = std::make_shared<int>();
  const std::int64_t callsBefore = Watch().databaseCallDuration.Read().count;
  ask({{kDvr, hostA_}, {dvr2_, hostA_}, {kDvr, hostB_}, {kDvr, hostC_}, {dvr3_, hostB_}}, receiver);
  EXPECT_EQ(LoginTakeBatch::Process().Waiting(), 5u);
  EXPECT_TRUE(answers_.empty()) << "answered before the worker stored anything";
  ASSERT_TRUE(allAnswered());
  EXPECT_EQ(callsAtFirstAnswer_ - callsBefore, 2)
      << "one transaction for all five, and one look at the pool for the take that got none";

  const struct {
    LoginPoolAnswer answer;
    const char* user;
    const char* holder;
    const char* password;
  } expected[] = {
      {LoginPoolAnswer::Taken, "op1", "host-a/", "encrypted-1"},
      {LoginPoolAnswer::Taken, "dock1", "host-a/", "encrypted-d"},
      {LoginPoolAnswer::Taken, "op2", "host-b/", "encrypted-2"},
      {LoginPoolAnswer::NoneFree, "", "", ""},  // both of the DVR's logins went to the takes before
      {LoginPoolAnswer::Taken, "gate1", "host-b/", "encrypted-g"},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const Answered& got = answers_[i];
    EXPECT_EQ(got.answer, expected[i].answer);
    EXPECT_EQ(got.user, QString::fromLatin1(expected[i].user));
    EXPECT_EQ(got.password, QString::fromLatin1(expected[i].password));
    if (got.answer == LoginPoolAnswer::Taken) {
      EXPECT_TRUE(
          got.listedWhenAnswered.contains(QStringLiteral("holder ") + QLatin1String(expected[i].holder)))
          << qPrintable(got.listedWhenAnswered);
      EXPECT_TRUE(got.look.holders.isEmpty()) << "a take that got a login needs no look at the pool";
    }
  }
  // The take that got none brings who holds the DVR's logins: a standby tells it from a fault without a
  // statement of its own on the event loop.
  const LoginPoolLook& refused = answers_[3].look;
  EXPECT_TRUE(refused.holders.contains(QStringLiteral("op1 by host-a/"))) << qPrintable(refused.holders);
  EXPECT_TRUE(refused.holders.contains(QStringLiteral("op2 by host-b/"))) << qPrintable(refused.holders);
  EXPECT_FALSE(refused.mayTake);
}

// A take the database refuses fails alone, as that one take would have; a
// database that cannot be reached fails each. Either is said once in the main log.
TEST_P(LoginTakeBatchTest, AFailedTakeIsAnsweredAsAFailedTakeAndTheOthersGoOn) {
  const LoginPoolAnswer taken = LoginPoolAnswer::Taken, failed = LoginPoolAnswer::Failed;
  const struct {
    const char* name;
    bool refuseDvr2;
    bool unreachable;
    std::vector<LoginPoolAnswer> answers;
    const char* said;
  } cases[] = {
      {"one DVR refused", true, false, {taken, failed, taken}, "1 of 3 DVR login takes failed"},
      {"no database", false, true, {failed, failed, failed}, "3 of 3 DVR login takes failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.refuseDvr2) refuseTakesOf(dvr2_);
    if (c.unreachable) {
      Database().lookups = std::make_shared<DatabaseWorker>(QStringLiteral("sqlite:") +
                                                            pathOf(QStringLiteral("no-such-folder/pool.db")));
    }
    answers_.clear();
    asked_ = 0;
    const auto receiver = std::make_shared<int>();
    ask({{kDvr, hostA_}, {dvr2_, hostA_}, {dvr3_, hostA_}}, receiver);
    ASSERT_TRUE(allAnswered());
    std::vector<LoginPoolAnswer> got;
    for (const auto& [place, answer] : answers_) got.push_back(answer.answer);
    EXPECT_EQ(got, c.answers);
    const QStringList said =
        logLinesWith(QStringLiteral("LoginTakeBatch ??? ERROR, ") + QLatin1String(c.said));
    ASSERT_EQ(said.size(), 1) << qPrintable(said.join(u'\n'));
    EXPECT_TRUE(said[0].contains(QLatin1String(c.said))) << qPrintable(said[0]);
    if (c.refuseDvr2) {
      EXPECT_TRUE(said[0].contains(QStringLiteral("is refused"))) << qPrintable(said[0]);
      EXPECT_TRUE(loginLine(QStringLiteral("op1")).contains(QStringLiteral("holder host-a/")));
      ASSERT_TRUE(ReleaseTarsenUser(kDvr, QStringLiteral("op1"), 0, hostA_));
      ASSERT_TRUE(ReleaseTarsenUser(dvr3_, QStringLiteral("gate1"), 0, hostA_));
    }
  }
}

// A server object started again after its process ended (a kill -9) gets its
// own login back in the same job, without waiting for the lease to lapse; a
// take that does not name its server object gives nothing back.
TEST_P(LoginTakeBatchTest, WhatAnEndedProcessOfTheServerObjectHeldGoesBackBeforeItsTake) {
  const LoginHolder self{LoginHolderName(QStringLiteral("host-a"), QStringLiteral("1-0-9001")), 10};
  const LoginHolder ended{QStringLiteral("host-a/1-0-9001@otherboot.4242.1f"), 10};  // another boot
  const auto givenBackLines = [this] {
    return logLinesWith(
               QStringLiteral("held by host-a/1-0-9001@otherboot.4242.1f, a process of this computer "
                              "that has ended, is given back;"))
        .size();
  };
  const struct {
    const char* name;
    bool namesItsServerObject;
    LoginPoolAnswer answer;
    const char* user;
  } cases[] = {
      {"names its server object", true, LoginPoolAnswer::Taken, "op1"},
      {"names none", false, LoginPoolAnswer::NoneFree, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString user, password;
    freeLogins();
    ASSERT_EQ(GetTarsenUser(kDvr, user, password, {}, {}, 0, ended), LoginPoolAnswer::Taken);
    ASSERT_EQ(GetTarsenUser(kDvr, user, password, {}, {}, 0, hostB_), LoginPoolAnswer::Taken);
    LoginTake take;
    take.dvrConfig = kDvr;
    take.holder = self;
    if (c.namesItsServerObject) {
      take.computerName = QStringLiteral("host-a");
      take.serverObjectId = QStringLiteral("1-0-9001");
    }
    const qsizetype linesBefore = givenBackLines();
    std::optional<std::pair<LoginPoolAnswer, QString>> got;
    const auto receiver = std::make_shared<int>();
    LoginTakeBatch::Process().Ask(take, receiver,
                                  [&](LoginPoolAnswer answer, const QString& taken, const QString&,
                                      const LoginPoolLook&) { got.emplace(answer, taken); });
    ASSERT_TRUE(RunUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->first, c.answer);
    EXPECT_EQ(got->second, QLatin1String(c.user));
    EXPECT_EQ(givenBackLines() - linesBefore, c.namesItsServerObject ? 1 : 0);
  }
}

// A login taken for a server object gone meanwhile goes back at once, instead
// of staying taken until its lease lapses; nobody hears of it.
TEST_P(LoginTakeBatchTest, ALoginTakenForAReceiverGoneMeanwhileIsGivenBack) {
  auto receiver = std::make_shared<int>();
  ask({{kDvr, hostA_}}, receiver);
  LoginTakeBatch::Process().SendAsked();  // on the worker
  receiver.reset();
  ASSERT_TRUE(RunUntil([] { return LoginTakeBatch::Process().Waiting() == 0; }));
  EXPECT_TRUE(answers_.empty());
  EXPECT_FALSE(loginLine(QStringLiteral("op1")).contains(QStringLiteral("holder host-a/")))
      << qPrintable(loginLine(QStringLiteral("op1")));
  QString user, password;
  EXPECT_EQ(GetTarsenUser(kDvr, user, password, {}, {}, 0, hostB_), LoginPoolAnswer::Taken);
  EXPECT_EQ(user, QStringLiteral("op1"));
}

// A take whose server object no longer wants it as its job leaves (its
// process closes, or it went) is never sent: nothing is taken during a close.
TEST_P(LoginTakeBatchTest, ATakeNoLongerWantedWhenItsJobLeavesTakesNothing) {
  bool closing = false;
  const auto receiver = std::make_shared<int>();
  auto gone = std::make_shared<int>();
  std::vector<LoginPoolAnswer> answers;
  for (const auto& [holder, owner] : {std::pair{hostA_, receiver}, std::pair{hostB_, gone}}) {
    LoginTake take;
    take.dvrConfig = kDvr;
    take.holder = holder;
    LoginTakeBatch::Process().Ask(
        take, owner,
        [&](LoginPoolAnswer answer, const QString&, const QString&, const LoginPoolLook&) {
          answers.push_back(answer);
        },
        [&closing] { return !closing; });
  }
  closing = true;
  gone.reset();
  const std::int64_t callsBefore = Watch().databaseCallDuration.Read().count;
  ASSERT_TRUE(RunUntil([] { return LoginTakeBatch::Process().Waiting() == 0; }));
  EXPECT_EQ(answers, std::vector<LoginPoolAnswer>{LoginPoolAnswer::NoneFree});
  EXPECT_EQ(Watch().databaseCallDuration.Read().count, callsBefore) << "nothing sent to the database";
  EXPECT_FALSE(loginLine(QStringLiteral("op1")).contains(QStringLiteral("holder host-")));
  EXPECT_FALSE(loginLine(QStringLiteral("op2")).contains(QStringLiteral("holder host-")));
}

// A job the worker drops unrun (it is stopped or replaced) still answers its
// takes, as failed: no server object waits for ever.
TEST_P(LoginTakeBatchTest, AJobTheWorkerDropsUnrunIsAnsweredAsFailed) {
  std::atomic<bool> busy{false};
  Database().lookups->Post([&busy](DatabaseConnection&) {
    busy = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  });
  ASSERT_TRUE(RunUntil([&] { return busy.load(); }));
  const auto receiver = std::make_shared<int>();
  ask({{kDvr, hostA_}, {dvr2_, hostA_}}, receiver);
  LoginTakeBatch::Process().SendAsked();
  EXPECT_EQ(LoginTakeBatch::Process().Waiting(), 2u);
  StopHostDatabaseWorkers();  // after the job under way; ours is dropped
  ASSERT_TRUE(allAnswered());
  EXPECT_EQ(answers_[0].answer, LoginPoolAnswer::Failed);
  EXPECT_EQ(answers_[1].answer, LoginPoolAnswer::Failed);
  EXPECT_EQ(logLinesWith(QStringLiteral("stopped before the takes ran")).size(), 1);
  EXPECT_FALSE(loginLine(QStringLiteral("op1")).contains(QStringLiteral("holder host-a/")));
}

// Two hosts sharing the database, each taking for the same DVRs in batches at
// the same moment, in opposite orders: every login goes to one taker only.
TEST_P(LoginTakeBatchTest, TwoHostsTakingInBatchesAtOnceNeverTakeTheSameLogin) {
  constexpr int kDvrs = 8;
  constexpr int kLoginsEach = 4;
  DatabaseAdministration admin(connectionString());
  std::vector<std::int32_t> dvrs;
  for (int d = 0; d < kDvrs; ++d) {
    dvrs.push_back(admin.AddDvr(QStringLiteral("10.1.2.%1").arg(d + 1), QStringLiteral("Shared %1").arg(d),
                                QStringLiteral("B%1").arg(d)));
    for (int u = 0; u < kLoginsEach; ++u)
      admin.AddUser(dvrs.back(), QStringLiteral("s%1u%2").arg(d).arg(u), {});
  }
  struct Host {
    QString name;
    bool reversed;
    QStringList taken;  // "DVR/user"
    QString failure;
  } hosts[] = {{QStringLiteral("host-a"), false, {}, {}}, {QStringLiteral("host-b"), true, {}, {}}};
  auto takeAll = [&](Host& host) {
    DatabaseConnection connection;
    if (const auto failed = CatchFailure([&] { connection.OpenOrFail(connectionString()); })) {
      host.failure = failed->description;
      return;
    }
    // A holder of its own for each take: a holder taking again would get its own login back.
    for (int round = 0; round < kLoginsEach; ++round) {
      std::vector<LoginTake> takes;
      for (int d = 0; d < kDvrs; ++d) {
        const std::int32_t dvr = dvrs[static_cast<std::size_t>(host.reversed ? kDvrs - 1 - d : d)];
        LoginTake& take = takes.emplace_back();
        take.dvrConfig = dvr;
        take.holder = {host.name + QStringLiteral("/%1-%2").arg(round).arg(dvr), 10};
      }
      const std::vector<TakenLogin> got = TakeTarsenUsers(connection, takes);
      for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i].failed) host.failure = got[i].failure;
        if (got[i].row) host.taken << QString::number(takes[i].dvrConfig) + u'/' + got[i].userName;
      }
    }
  };
  std::thread first(takeAll, std::ref(hosts[0]));
  std::thread second(takeAll, std::ref(hosts[1]));
  first.join();
  second.join();
  ASSERT_TRUE(hosts[0].failure.isEmpty()) << qPrintable(hosts[0].failure);
  ASSERT_TRUE(hosts[1].failure.isEmpty()) << qPrintable(hosts[1].failure);
  const QStringList all = hosts[0].taken + hosts[1].taken;
  EXPECT_EQ(all.size(), kDvrs * kLoginsEach);
  EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), kDvrs * kLoginsEach);
}

INSTANTIATE_TEST_SUITE_P(Backends, LoginTakeBatchTest,
                         ::testing::Values(DatabaseKind::Sqlite, DatabaseKind::PostgreSql), KindTestName);

}  // namespace
}  // namespace vistrand::test
