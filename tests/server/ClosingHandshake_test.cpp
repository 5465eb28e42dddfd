/*
 * Takes a server object through its closing against a simulated DVR, from the host's request to
 * the last notice. DeviceFormClose begins it; once "Can Close Form" has reached the host,
 * TimerCloseForm unloads the window and starts a wait, and TimerFormClosed_Timer ends that wait
 * with "Form Closed". The tests call both timer handlers themselves instead of letting the time
 * run out, and they read the order of events from the callbacks their test host recorded. The
 * cases differ in how far the start had come when the close arrived.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "client/EventWait.h"
#include "dvr/DisplayWindows.h"
#include "dvr/frmDisplayTemplate.h"
#include "dvrsim/DvrSimulator.h"
#include "hostdb/DatabaseAdministration.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/loginpool/LoginTakeBatch.h"
#include "hostdb/loginpool/TarsenUserPool.h"
#include "server/ServerFixture.h"
#include "server/ServerProcessState.h"
#include "server/TimerCloseForm.h"

namespace vistrand::test {
namespace {

using ws::WaitUntil;

// A server object and its window against the simulated DVR, closed the way the host closes it.
class ClosingHandshakeTest : public ServerFixture {
 protected:
  // Notices such as "Can Close Form" come with lID 0. Other callbacks, for instance DVR events
  // with lID 1, are left out so that whole lists can be compared.
  QStringList Notifications() const {
    QStringList texts;
    for (const auto& call : parent->callbacks)
      if (call.lID == 0) texts.append(call.sData);
    return texts;
  }
  // A simulated DVR that knows the server object's login, under the name the server object gives it.
  void SetUp() override {
    ServerFixture::SetUp();
    dvr = std::make_unique<DvrSimulator>(DvrSettings());
  }
  void TearDown() override {
    // As a member the simulator would otherwise outlive the base class's TearDown, so it is ended
    // here first.
    dvr.reset();
    ServerFixture::TearDown();
  }
  // A server object started against the DVR, its host callbacks recorded.
  std::shared_ptr<clsVistrand> StartAgainstDvr() {
    if (!dvr->listen()) return nullptr;
    const auto server = NewServerObject();
    QStringList sCmd = Configuration(3);
    // Read after listen(), so that both fields carry the port the simulator is really listening
    // on.
    sCmd[2] = sCmd[3] = QString::number(dvr->port());
    if (!Start(server, sCmd)) return nullptr;
    // Start runs with the fixture's own host object; only what is called back from here on can
    // show up in parent.
    server->SetoParent(parent);
    return server;
  }
  std::shared_ptr<TestHost> parent = std::make_shared<TestHost>();
  std::unique_ptr<DvrSimulator> dvr;
};

TEST_F(ClosingHandshakeTest, ConnectedWindowClosesUnloadsAndReportsFormClosed) {
  const auto server = StartAgainstDvr();
  ASSERT_TRUE(server);
  ASSERT_TRUE(WaitUntil([&] { return server->Connected(); }));
  EXPECT_EQ(dvr->loggedInCount(), 1);

  server->DeviceFormClose();
  ASSERT_TRUE(WaitUntil([&] { return Notifications().contains(QStringLiteral("Can Close Form")); }));
  EXPECT_TRUE(dvr->requests().join(u'\n').contains(QStringLiteral("Close")));
  EXPECT_TRUE(server->blnFormVideoUnloads(3));
  // The timer's number is fetched while the window is still waiting to be unloaded, because the
  // handler and the check after it both need it.
  const std::int32_t timer = server->TimerCloseFormID();
  ASSERT_TRUE(CloseFormTimerArmed(timer));
  EXPECT_TRUE(Database().oConnection);

  // Stands in for the timer's own tick. It disarms the timer and begins the wait, but must not
  // relay "Form Closed" yet.
  TimerCloseForm(timer);
  EXPECT_FALSE(CloseFormTimerArmed(timer));
  ASSERT_TRUE(server->FormClosedWaiting()) << "the five-second wait before Form Closed runs on its own timer";
  EXPECT_EQ(Notifications(), QStringList{QStringLiteral("Can Close Form")});
  // Ends the wait by hand, so the test does not have to sit through five seconds.
  server->TimerFormClosed_Timer();
  EXPECT_EQ(Notifications(), (QStringList{QStringLiteral("Can Close Form"), QStringLiteral("Form Closed")}));
  EXPECT_FALSE(server->oParent());
  EXPECT_FALSE(DisplayWindowAt(3));
  EXPECT_FALSE(ServerProcess().ServerObjects.at(3));
  EXPECT_FALSE(Database().oConnection);  // the last window went
  EXPECT_TRUE(MainLogHas(QStringLiteral(") DONE, blnAllUnloaded=True, (oConnection Is Nothing)=True;")));
}

TEST_F(ClosingHandshakeTest, AWindowClosedBeforeItsDvrAnsweredEndsTheSessionAndUnloads) {
  dvr->faults().slowMs = 300;  // the Connect's answer comes after the host's close
  const auto server = StartAgainstDvr();
  ASSERT_TRUE(server);
  server->DeviceFormClose();
  // The close must not be confirmed at once: the Connect is still unanswered, and the session it
  // opens has to be ended first.
  EXPECT_FALSE(Notifications().contains(QStringLiteral("Can Close Form")));
  ASSERT_TRUE(WaitUntil([&] { return Notifications().contains(QStringLiteral("Can Close Form")); }));
  // One Close ends the session that the late answer opened, and event polling never begins for a
  // window that is already going.
  EXPECT_EQ(dvr->requests().filter(QStringLiteral("<REQUEST>Close</REQUEST>")).size(), 1);
  EXPECT_TRUE(dvr->requests().filter(QStringLiteral("<REQUEST>EventPolling</REQUEST>")).isEmpty());
  EXPECT_FALSE(server->Connected());
  EXPECT_FALSE(MainLogHas(QStringLiteral("oSocket Is Nothing")));

  TimerCloseForm(server->TimerCloseFormID());
  server->TimerFormClosed_Timer();
  EXPECT_EQ(Notifications(), (QStringList{QStringLiteral("Can Close Form"), QStringLiteral("Form Closed")}));
  EXPECT_FALSE(DisplayWindowAt(3));
}

// A close that comes while the start's login take is on its way: the DVR is
// sent nothing, and the login the take brings goes back at once.
TEST_F(ClosingHandshakeTest, AWindowClosedWhileItsLoginIsBeingTakenSendsNothingAndGivesTheLoginBack) {
  ASSERT_TRUE(dvr->listen());
  const auto server = NewServerObject();
  QStringList sCmd = Configuration(3);
  sCmd[2] = sCmd[3] = QString::number(dvr->port());
  ASSERT_TRUE(server->Initialize(host, host, sCmd, host, QStringLiteral("host-1")));
  server->SetoParent(parent);
  // The precondition of the whole case: if the take had already finished, the close would follow
  // the ordinary path and the test would prove nothing about a login on its way.
  ASSERT_TRUE(DisplayWindowAt(3)->ConnectRetry.takeUnderWay());
  server->DeviceFormClose();
  ASSERT_TRUE(WaitUntil([] { return LoginTakeBatch::Process().Waiting() == 0; }));
  // The condition never holds, so the full 300 ms pass. That a request was not sent cannot be
  // waited for, only given time to show itself, which is why the result is ignored.
  WaitUntil([] { return false; }, 300);  // a Connect would have reached the DVR by now
  EXPECT_TRUE(dvr->requests().filter(QStringLiteral("<REQUEST>Connect</REQUEST>")).isEmpty())
      << qPrintable(dvr->requests().join(u'\n'));
  EXPECT_EQ(dvr->loggedInCount(), 0);
  QString user, password;
  // Asked for in the name of another holder, so that a success means the login is free and not
  // merely handed again to the window that had it.
  EXPECT_EQ(GetTarsenUser(dvrId, user, password, {}, {}, 0, {QStringLiteral("other-host/2-3-9"), 5}),
            LoginPoolAnswer::Taken)
      << "the login the take brought is free again";
}

// Server objects closed the way the host closes them at shutdown: their closes
// overlap. Every object is in its five-second wait before any relays "Form
// Closed", and the DVR still open meanwhile goes on reporting.
TEST_F(ClosingHandshakeTest, ManyServerObjectsCloseSideBySide) {
  constexpr int kClosing = 4;
  // One DVR with its server object, its id in the database and its own test host. Separate hosts
  // keep the notices of overlapping closes apart, so each site's order can be checked by itself.
  struct Site {
    std::unique_ptr<DvrSimulator> dvr;
    std::shared_ptr<clsVistrand> server;
    std::shared_ptr<TestHost> parent = std::make_shared<TestHost>();
    std::int32_t dvrId = 0;
    QStringList notices() const {
      QStringList texts;
      for (const auto& call : parent->callbacks)
        if (call.lID == 0) texts.append(call.sData);
      return texts;
    }
  };
  std::vector<Site> sites(kClosing + 1);  // the last one stays open
  DatabaseAdministration admin(ConnectionString());
  for (int i = 0; i < static_cast<int>(sites.size()); ++i) {
    Site& site = sites[static_cast<std::size_t>(i)];
    const int index = 10 + i;
    site.dvrId = admin.AddDvr(QStringLiteral("127.0.1.%1").arg(i + 1), QStringLiteral("Dvr%1").arg(i),
                              QStringLiteral("A%1").arg(i));
    admin.AddUser(site.dvrId, kDvrUser, kStoredPassword);
    DvrSimulatorSettings settings;
    // The DVR has to know the server object under the name built from its index: the first site,
    // with index 10, gets "Vistrand-10".
    settings.logicalName = QStringLiteral("Vistrand-%1").arg(index);
    settings.users.insert(kDvrUser, kClearPassword);
    settings.keepAliveMs = 0;
    site.dvr = std::make_unique<DvrSimulator>(settings);
    ASSERT_TRUE(site.dvr->listen());
    QStringList sCmd = Configuration(index);
    // Port and database id are replaced for each site, otherwise every object would be started
    // with the values of the fixture's common configuration.
    sCmd[2] = sCmd[3] = QString::number(site.dvr->port());
    sCmd[17] = QString::number(site.dvrId);
    site.server = NewServerObject();
    ASSERT_TRUE(Start(site.server, sCmd));
    site.server->SetoParent(site.parent);
  }
  // A request for event polling shows that a site is past its log-in. All of them must have got
  // there before the first close, or some would take the path of an unfinished start.
  ASSERT_TRUE(WaitUntil([&] {
    return std::all_of(sites.begin(), sites.end(), [](const Site& site) {
      return !site.dvr->requests().filter(QStringLiteral("<REQUEST>EventPolling</REQUEST>")).isEmpty();
    });
  }));

  // All closes are requested before any is waited for; waiting after each one would run them in
  // turn and lose the overlap.
  for (int i = 0; i < kClosing; ++i) sites[static_cast<std::size_t>(i)].server->DeviceFormClose();
  ASSERT_TRUE(WaitUntil([&] {
    return std::all_of(sites.begin(), sites.begin() + kClosing, [](const Site& site) {
      return site.notices().contains(QStringLiteral("Can Close Form"));
    });
  }));
  for (int i = 0; i < kClosing; ++i)
    TimerCloseForm(sites[static_cast<std::size_t>(i)].server->TimerCloseFormID());
  // At this point every closing object has unloaded its window and is waiting, with one notice
  // relayed and the second still held back.
  for (int i = 0; i < kClosing; ++i) {
    SCOPED_TRACE(i);
    const Site& site = sites[static_cast<std::size_t>(i)];
    EXPECT_TRUE(site.server->FormClosedWaiting());
    EXPECT_EQ(site.notices(), QStringList{QStringLiteral("Can Close Form")})
        << "no Form Closed before every wait began";
    EXPECT_FALSE(DisplayWindowAt(10 + i));
  }

  const Site& open = sites.back();
  // The event is raised between the start of the waits and their end, so its arrival shows that
  // they do not block the event loop.
  ASSERT_EQ(open.dvr->reportEvent(QStringLiteral("Alarm"), 2, QStringLiteral("Set")), 1);
  EXPECT_TRUE(WaitUntil([&] {
    for (const auto& call : open.parent->callbacks)
      if (call.lID == 1 && call.sData.startsWith(QStringLiteral("<EVENT>"))) return true;
    return false;
  })) << "events of the DVR still open run during the waits";

  for (int i = 0; i < kClosing; ++i) sites[static_cast<std::size_t>(i)].server->TimerFormClosed_Timer();
  for (int i = 0; i < kClosing; ++i) {
    SCOPED_TRACE(i);
    const Site& site = sites[static_cast<std::size_t>(i)];
    EXPECT_EQ(site.notices(), (QStringList{QStringLiteral("Can Close Form"), QStringLiteral("Form Closed")}));
    QString user, password;
    // Each of these DVRs was given a single login, so taking it can succeed only if the closed
    // object gave it back.
    EXPECT_TRUE(GetTarsenUser(site.dvrId, user, password, {}, {}, 0)) << "the login went back to the pool";
  }
  EXPECT_TRUE(open.server->Connected());
}

}  // namespace
}  // namespace vistrand::test
