/*
 * Exercises the start of a server object: from a host and a configuration array it opens the
 * database, sets up the window in the slot of its DVR index, takes a DVR login from the pool, and
 * listens for workstations. Most tests change one or two entries of Configuration(n) and read the
 * result from the window, the logs, a client connection or a simulated DVR. Entry 1 is the
 * address, 2 and 3 the DVR's ports, 4 the listen port, 5 debug mode, 6 the DVR index, 11 and 12
 * time synchronisation, 17 the configuration key. The LoginTest cases at the end cover an empty, a
 * refusing and an unopenable login database.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTcpServer>

#include "client/EventWait.h"
#include "com/ComponentFactory.h"
#include "com/HostReferences.h"
#include "components/socketserver/WinSockServer.h"
#include "dvr/DisplayWindows.h"
#include "dvr/frmDisplayTemplate.h"
#include "dvrsim/DvrSimulator.h"
#include "foundation/Clock.h"
#include "foundation/LogSwitches.h"
#include "foundation/VistrandVersion.h"
#include "hostdb/ConnectionString.h"
#include "hostdb/DatabaseAdministration.h"
#include "hostdb/DatabaseBackendFactory.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/loginpool/TarsenUserPool.h"
#include "server/ConfigurationArray.h"
#include "server/ServerFixture.h"
#include "server/ServerProcessState.h"
#include "support/ReservedPort.h"

namespace vistrand::test {
namespace {

using ws::WaitUntil;

class InitializeTest : public ServerFixture {
 protected:
  // A simulated DVR that knows the server object's logical name and its login.
  DvrSimulatorSettings SimulatedDvr(const QString& logicalName) const {
    DvrSimulatorSettings settings;
    settings.logicalName = logicalName;
    // The window ends up holding the clear password for its link, so the simulated DVR must know
    // that one and not kStoredPassword.
    settings.users.insert(kDvrUser, kClearPassword);
    return settings;
  }
};

TEST_F(InitializeTest, StartsTheWindowAndListensForWorkstations) {
  const auto server = NewServerObject();
  const QStringList sCmd = Configuration(3);
  ASSERT_TRUE(Start(server, sCmd));
  // The identity is made of 2, the DVR index and the listen port; window and log lines carry the
  // same text.
  const QString id = QStringLiteral("2-3-") + sCmd[4];
  EXPECT_EQ(server->ID(), id);
  EXPECT_EQ(server->ServerPort(), sCmd[4].toUShort());
  EXPECT_EQ(server->DVR_ID_DVR_Config(), 1);
  EXPECT_EQ(ServerProcess().sCommands, sCmd);
  EXPECT_EQ(ServerProcess().g_DVRCurrent, 3);
  EXPECT_EQ(Host().oExt, host);
  EXPECT_TRUE(Database().oConnection);
  ASSERT_EQ(ServerProcess().ServerObjects.at(3), server);

  const auto window = DisplayWindowAt(3);
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->IsLoaded());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->ID, id);
  EXPECT_EQ(window->lPortSocket, sCmd[4].toInt());
  EXPECT_EQ(window->DVRIP, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(window->DVRName, QStringLiteral("Lobby"));
  EXPECT_EQ(window->GlobalAddressID, QStringLiteral("ADDR-7"));
  EXPECT_EQ(window->IDWindow, 3);
  EXPECT_EQ(window->DVRPortComm, QStringLiteral("5000"));
  EXPECT_EQ(window->DVRPortLive, QStringLiteral("5001"));
  EXPECT_EQ(window->TotalPanes, 1);
  EXPECT_EQ(window->TotalCameras, 16);
  EXPECT_EQ(window->sLogicalName, QStringLiteral("Vistrand-3"));
  EXPECT_EQ(window->m_DVRCurrent, 3);
  // The window refers back through weak pointers, so lock is needed to compare them, and a loaded
  // window does not keep its server object alive.
  EXPECT_EQ(window->oParent.lock(), server);
  EXPECT_EQ(window->oVistrand.lock(), server);
  EXPECT_TRUE(window->blnVistrand);
  EXPECT_TRUE(window->blnDisplayForm);
  EXPECT_EQ(window->iTimeSyncInterval, 60);
  EXPECT_EQ(window->TimeZone, QStringLiteral("Eastern Standard Time"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Vistrand (") + QString::fromLatin1(kVersion) +
                                       QStringLiteral("),  127.0.0.1 (") + sCmd[4] + u')');

  const auto component = std::dynamic_pointer_cast<WinSockServer>(server->oSocket());
  ASSERT_TRUE(component);
  EXPECT_TRUE(component->IsListening());
  // The component is given the DVR index plus one: 3 becomes 4.
  EXPECT_EQ(component->m_DVRCurrent(), 4);
  EXPECT_EQ(component->MainFormText(), QStringLiteral(": 127.0.0.1,  Port : ") + sCmd[4]);
  auto client = ConnectedClient(server->ServerPort());
  ASSERT_TRUE(client);
  // Code 39 asks for the class name and version, which shows that a command runs the whole way
  // from the socket to the server object and back.
  client->SendRecord({"39"});
  EXPECT_EQ(NextReply(*client), QByteArray("\x18"
                                           "39\x1aOK\x1aVistrand.clsVistrand\t") +
                                    kVersion + QByteArray("\r\n\x19"));
}

TEST_F(InitializeTest, WritesItsStepsToTheLogs) {
  const auto server = NewServerObject();
  const QStringList sCmd = Configuration(3);
  ASSERT_TRUE(Start(server, sCmd));
  const QString head = QStringLiteral("Vistrand, Initialize(2-3-") + sCmd[4] + QStringLiteral(") ");
  // The BEGIN line names host-1, while the later ones carry 2-3-port: the object's identity
  // appears only once the start is under way.
  for (const QString& line :
       {QStringLiteral("-8  Vistrand, Initialize(host-1) BEGIN, (oOrvinta Is Nothing)=False;"),
        QStringLiteral("-8  ") + head + QStringLiteral(", m_DVRCurrent=3;"),
        QStringLiteral("-8  ") + head + QStringLiteral(", frmMain(3).ID=2-3-") + sCmd[4] + u';',
        QStringLiteral("-8  Vistrand, Connect(2-3-") + sCmd[4] + QStringLiteral(") , frmMain(3).UserName="),
        QStringLiteral("-8  ") + head +
            QStringLiteral(
                ", frmMain(3).blnTimeSyncEnabled=True, iTimeSyncInterval=60, TimeZone=Eastern Standard Time"),
        QStringLiteral("-8  ") + head + QStringLiteral("Done, Initialize=True;")})
    EXPECT_TRUE(MainLogHas(line)) << line.toStdString();
  EXPECT_TRUE(ServiceLogHas(
      QStringLiteral("\t") + head +
      QStringLiteral("Create frmTemplate, VendorID=TARSEN, IP=127.0.0.1, Port Listen=5000, Port "
                     "Listen=5001, Port Listen=") +
      sCmd[4] + QStringLiteral(", DVR Name=Lobby")));
  EXPECT_TRUE(ServiceLogHas(QStringLiteral("\t") + head + QStringLiteral("oSocket.Connect() ")));
  // The log writes control characters in caret form, so the line break and tab before the text
  // show up as ^M^J^I.
  EXPECT_TRUE(ServiceLogHas(QStringLiteral("^M^J^IsRemoteHost=") + ServerProcess().sRemoteHost +
                            QStringLiteral(", DVR Name=Lobby, sCommands(1)=127.0.0.1, ServerPort=") +
                            sCmd[4] + QStringLiteral(", blnDebugMode=False")));
}

// One text for entry 5, with the visibility and the flags expected after the start.
struct DebugModeCase {
  const char* index5;
  bool shown;
  std::int32_t debugFlagsAfter;  // DebugFlags was 2 before
};

class DebugModeTest : public InitializeTest, public ::testing::WithParamInterface<DebugModeCase> {};

TEST_P(DebugModeTest, IndexFiveDecidesTheWindowAndTheFlags) {
  const auto server = NewServerObject();
  QStringList sCmd = Configuration(3);
  sCmd[5] = QString::fromLatin1(GetParam().index5);
  ASSERT_TRUE(Start(server, sCmd));
  EXPECT_EQ(DisplayWindowAt(3)->isVisible(), GetParam().shown);
  // A hidden server window never builds its form: only the shown debug window has one.
  EXPECT_EQ(DisplayWindowAt(3)->FormBuilt(), GetParam().shown);
  EXPECT_EQ(Switches().blnDebugMode, GetParam().shown);
  EXPECT_EQ(Switches().DebugFlags, GetParam().debugFlagsAfter);
  const auto component = std::dynamic_pointer_cast<WinSockServer>(server->oSocket());
  // The component must be told the same debug mode and flags as the process-wide switches, since
  // it keeps its own copy to report.
  EXPECT_EQ(component->DebugMode(), GetParam().shown);
  EXPECT_EQ(component->DebugFlags(), GetParam().debugFlagsAfter);
}

// Of these four texts just "0" keeps the window hidden and DebugFlags at 2. The others show the
// window and set the flags to 1, so "off" does not switch debug mode off.
INSTANTIATE_TEST_SUITE_P(Index5, DebugModeTest,
                         ::testing::Values(DebugModeCase{"0", false, 2}, DebugModeCase{"", true, 1},
                                           DebugModeCase{"1", true, 1}, DebugModeCase{"off", true, 1}));

struct TimeSyncCase {
  const char* index11;
  bool enabled;
};

class TimeSyncIndexTest : public InitializeTest, public ::testing::WithParamInterface<TimeSyncCase> {};

TEST_P(TimeSyncIndexTest, OnlyOneEnablesClockSynchronisation) {
  const auto server = NewServerObject();
  QStringList sCmd = Configuration(3);
  sCmd[11] = QString::fromLatin1(GetParam().index11);
  ASSERT_TRUE(Start(server, sCmd));
  EXPECT_EQ(DisplayWindowAt(3)->blnTimeSyncEnabled, GetParam().enabled);
}

// The entry is matched as text: "01" equals 1 as a number, yet leaves synchronisation off, and so
// does "true".
INSTANTIATE_TEST_SUITE_P(Index11, TimeSyncIndexTest,
                         ::testing::Values(TimeSyncCase{"1", true}, TimeSyncCase{"true", false},
                                           TimeSyncCase{"01", false}, TimeSyncCase{"", false}));

TEST_F(InitializeTest, TwoObjectsKeepTheirOwnWindows) {
  const auto five = NewServerObject();
  const auto three = NewServerObject();
  ASSERT_TRUE(Start(five, Configuration(5)));
  const auto windowFive = DisplayWindowAt(5);
  ASSERT_TRUE(Start(three, Configuration(3)));
  // Starting DVR 5 first makes slots 0 to 5, which is six. The later start of DVR 3 must use its
  // slot without shrinking or rebuilding the list, or window 5 would be lost.
  EXPECT_EQ(frmMain().size(), 6u);
  EXPECT_EQ(DisplayWindowAt(5), windowFive);
  EXPECT_NE(DisplayWindowAt(3), windowFive);
  EXPECT_EQ(ServerProcess().ServerObjects.at(5), five);
  EXPECT_EQ(ServerProcess().ServerObjects.at(3), three);
  EXPECT_EQ(windowFive->oParent.lock(), five);
  EXPECT_EQ(ServerProcess().g_DVRCurrent, 3);
  // Each is reached on its own port.
  auto toFive = ConnectedClient(five->ServerPort());
  ASSERT_TRUE(toFive);
  toFive->SendRecord({"41"});
  EXPECT_EQ(NextReply(*toFive), QByteArray("\x18"
                                           "41\x1aOK\x19"));
  // The last start left 3 here. Answering a command on the port of DVR 5 makes 5 the current one
  // again.
  EXPECT_EQ(ServerProcess().g_DVRCurrent, 5);
}

TEST_F(InitializeTest, SecondInitializeReusesTheWindowAndKeepsListening) {
  const auto server = NewServerObject();
  const QStringList sCmd = Configuration(3);
  ASSERT_TRUE(Start(server, sCmd));
  const auto window = DisplayWindowAt(3);
  const auto firstConnection = Database().oConnection;
  // Connected before the second start on purpose: the answer to 41 after it shows that the
  // client's connection outlived that start.
  auto client = ConnectedClient(server->ServerPort());
  ASSERT_TRUE(client);
  ASSERT_TRUE(Start(server, sCmd));
  EXPECT_EQ(DisplayWindowAt(3), window);
  // The same database: the connection open on it is kept, with the statements it has prepared.
  EXPECT_EQ(Database().oConnection, firstConnection);
  client->SendRecord({"41"});
  EXPECT_EQ(NextReply(*client), QByteArray("\x18"
                                           "41\x1aOK\x19"));

  // Another database: a connection of its own, and the logins are taken from it.
  const QString other = QStringLiteral("sqlite:") + pathOf(QStringLiteral("other.db"));
  DatabaseAdministration::InitializeDatabase(other);
  DatabaseAdministration admin(other);
  // AddDvr returns the key of the new row. The configuration must carry that key, because the
  // logins are looked up under it in the new database.
  const std::int32_t otherDvr =
      admin.AddDvr(QStringLiteral("127.0.0.1"), QStringLiteral("Lobby"), QStringLiteral("ADDR-7"));
  admin.AddUser(otherDvr, QStringLiteral("operator2"), kStoredPassword);
  QStringList otherCmd = sCmd;
  otherCmd[configuration::kConfigKey] = QString::number(otherDvr);
  // The host supplies the connection string, so a new host is what points the next start at the
  // other database.
  host = std::make_shared<TestHost>(other);
  ASSERT_TRUE(Start(server, otherCmd));
  EXPECT_NE(Database().oConnection, firstConnection);
  // The window pointer was taken after the first start, so this also shows that the same window
  // received the new login.
  EXPECT_EQ(window->UserName, QStringLiteral("operator2"));
}

TEST_F(InitializeTest, SocketComponentSeesTheIndexPlusOne) {
  const auto server = NewServerObject();
  // Index 0 is the lowest one and gives the component 1.
  ASSERT_TRUE(Start(server, Configuration(0)));
  EXPECT_EQ(server->oSocket()->m_DVRCurrent(), 1);
}

TEST_F(InitializeTest, PortsAboveTheSignedRangeWork) {
  // 32767 is the largest value of a signed 16-bit number. A higher port kept in one would turn
  // negative: 65535, used below as the command port, would read as -1.
  const auto reserved = ReservePortAbove(32767);
  ASSERT_TRUE(reserved);
  const quint16 port = reserved->port();
  const auto server = NewServerObject();
  QStringList sCmd = Configuration(3);
  sCmd[4] = QString::number(port);
  sCmd[2] = QStringLiteral("65535");
  ASSERT_TRUE(Start(server, sCmd));
  EXPECT_EQ(server->ServerPort(), port);
  // A real connection shows that the socket listens on this very port, and not just that the
  // number was stored.
  EXPECT_TRUE(ConnectedClient(port));
}

TEST_F(InitializeTest, CommandPortAboveTheSignedRangeReachesTheDvrUnchanged) {
  const auto reserved = ReservePortAbove(32767);
  ASSERT_TRUE(reserved);
  const quint16 port = reserved->port();
  const QString portText = QString::number(port);
  DvrSimulator dvr(SimulatedDvr(QStringLiteral("Vistrand-3")));
  // The simulated DVR listens on the high port itself, so the link can come up only if the port
  // reaches the connection unchanged.
  ASSERT_TRUE(dvr.listen(port));
  const auto server = NewServerObject();
  QStringList sCmd = Configuration(3);
  sCmd[2] = sCmd[3] = portText;
  ASSERT_TRUE(Start(server, sCmd));
  const auto window = DisplayWindowAt(3);
  // The port is kept twice, as a number in iPortUnit and as text in DVRPortComm, and both must
  // hold the value as given.
  EXPECT_EQ(window->iPortUnit, port);
  EXPECT_EQ(window->DVRPortComm, portText);
  // The link to the DVR comes up after Start has returned, hence the wait before looking at the
  // requests it received.
  ASSERT_TRUE(WaitUntil([&] { return server->Connected(); }));
  EXPECT_TRUE(dvr.requests().join(u'\n').contains(QStringLiteral("<PORT>%1</PORT>").arg(portText)));
  EXPECT_TRUE(server->TimeSync());
  EXPECT_TRUE(
      MainLogHas(QStringLiteral("sIP(0)=127.0.0.1, iPortUnit(0)=%1, indexToTimeZone=").arg(portText)));
}

TEST_F(InitializeTest, DvrIndexesBeyondThirtyTwoWork) {
  const auto server = NewServerObject();
  ASSERT_TRUE(Start(server, Configuration(40)));
  EXPECT_EQ(ServerProcess().ServerObjects.at(40), server);
  EXPECT_EQ(DisplayWindowAt(40)->sLogicalName, QStringLiteral("Vistrand-40"));
}

// One spoiled configuration and the text that the failure must leave in the log. The name also
// becomes the name of the test case.
struct BadConfigurationCase {
  const char* name;
  int entry;  // -1: the array is one entry short
  const char* value;
  const char* logged;  // the description in the failure line
};

class BadConfigurationTest : public InitializeTest,
                             public ::testing::WithParamInterface<BadConfigurationCase> {};

TEST_P(BadConfigurationTest, FailsWithALoggedError) {
  const auto server = NewServerObject();
  QStringList sCmd = Configuration(3);
  if (GetParam().entry < 0)
    sCmd.removeLast();
  else
    sCmd[GetParam().entry] = QString::fromLatin1(GetParam().value);
  EXPECT_FALSE(Start(server, sCmd));
  EXPECT_TRUE(MainLogHas(QStringLiteral("??? Vistrand, Initialize-")));
  EXPECT_TRUE(MainLogHas(QString::fromLatin1(GetParam().logged))) << GetParam().name;
}

// The index cases walk along the limits: "three" is no number, 40000 does not fit a signed 16-bit
// number, and -1 fits but is no valid subscript. 32767 still fits, but the index plus one, 32768,
// does not. Ports run from 1 to 65535, so 0 and 65536 lie just outside at either end.
INSTANTIATE_TEST_SUITE_P(
    Entries, BadConfigurationTest,
    ::testing::Values(BadConfigurationCase{"Short", -1, "", "Subscript out of range"},
                      BadConfigurationCase{"DvrIndexText", 6, "three", "Type mismatch"},
                      BadConfigurationCase{"DvrIndexTooLarge", 6, "40000", "Overflow"},
                      BadConfigurationCase{"DvrIndexNegative", 6, "-1", "Subscript out of range"},
                      BadConfigurationCase{"DvrIndexAtTheLimit", 6, "32767", "Overflow"},
                      BadConfigurationCase{"ConfigKeyText", 17, "x", "Type mismatch"},
                      BadConfigurationCase{"ListenPortZero", 4, "0", "Port 0 is outside 1 to 65535"},
                      BadConfigurationCase{"ListenPortTooLarge", 4, "65536",
                                           "Port 65536 is outside 1 to 65535"},
                      BadConfigurationCase{"CommandPortText", 2, "x", "Type mismatch"},
                      BadConfigurationCase{"IntervalText", 12, "x", "Type mismatch"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InitializeTest, ListenPortInUseFailsTheStartAndTheDvrLinkStaysUp) {
  DvrSimulator dvr(SimulatedDvr(QStringLiteral("Vistrand-3")));
  ASSERT_TRUE(dvr.listen());
  QTcpServer taken;
  // Holds the port on the same local address for the whole test, so that the server object's own
  // attempt to listen there must fail.
  ASSERT_TRUE(taken.listen(QHostAddress::LocalHost));
  const auto server = NewServerObject();
  QStringList sCmd = Configuration(3);
  sCmd[2] = sCmd[3] = QString::number(dvr.port());
  sCmd[4] = QString::number(taken.serverPort());
  EXPECT_FALSE(Start(server, sCmd));
  EXPECT_TRUE(MainLogHas(QStringLiteral("cannot listen on 127.0.0.1:") + sCmd[4]));
  EXPECT_TRUE(ServiceLogHas(QStringLiteral("??? ERROR, oSocket.Connect() failed, ServerPort=") + sCmd[4]));
  EXPECT_FALSE(MainLogHas(QStringLiteral("Initialize=True")));
  // The failed listen does not undo the earlier steps: the window stays loaded and its link to the
  // DVR still comes up and logs in once.
  EXPECT_TRUE(DisplayWindowAt(3)->IsLoaded());
  EXPECT_TRUE(WaitUntil([&] { return server->Connected(); }));
  EXPECT_EQ(dvr.loggedInCount(), 1);
}

TEST_F(InitializeTest, WithoutSocketComponentTheWindowStartsAndInitializeFails) {
  ComponentFactory::Register(kSocketServerProgId, []() -> ComObjectPtr { return nullptr; });
  const auto server = NewServerObject();
  // The component is created in the constructor, so the empty creator has done its work by now and
  // the real one can go back before the start.
  WinSockServer::Register();
  const QStringList sCmd = Configuration(3);
  EXPECT_FALSE(Start(server, sCmd));
  EXPECT_TRUE(ServiceLogHas(QStringLiteral("\tVistrand, Initialize(2-3-") + sCmd[4] +
                            QStringLiteral(") ??? ERROR, oSocket Is Nothing")));
  EXPECT_TRUE(DisplayWindowAt(3)->IsLoaded());
  EXPECT_FALSE(MainLogHas(QStringLiteral("Initialize=True")));
}

TEST_F(InitializeTest, StatusLinesGoToTheWindowInDebugMode) {
  const auto server = NewServerObject();
  QStringList sCmd = Configuration(3);
  // The status box belongs to the window's form, which is built only for a shown window, so this
  // test needs debug mode.
  sCmd[5] = QStringLiteral("1");
  ASSERT_TRUE(Start(server, sCmd));
  const QString status = DisplayWindowAt(3)->txtStatus->toPlainText();
  EXPECT_TRUE(status.contains(QStringLiteral(" : Initialize(2-3-") + sCmd[4] +
                              QStringLiteral(") adddress=127.0.0.1, Control Port=5000, Live Port=5001")));
  server->ResetAllParameters();
  // Matching the end rather than any place shows that the new line was appended after those of the
  // start.
  EXPECT_TRUE(DisplayWindowAt(3)->txtStatus->toPlainText().endsWith(
      QStringLiteral(" : ResetAllParameters(2-3-") + sCmd[4] +
      QStringLiteral(") RESET Vistrand parameters")));
}

TEST_F(InitializeTest, SetRecordRateAlwaysAnswersFalse) {
  const auto five = NewServerObject();
  const auto three = NewServerObject();
  ASSERT_TRUE(Start(five, Configuration(5)));
  ASSERT_TRUE(Start(three, Configuration(3)));
  // Called on DVR 5 while 3 is current, since it was started last. The answer is False, but the
  // call still makes its own DVR the current one.
  EXPECT_FALSE(five->SetRecordRate(1, 2));
  EXPECT_EQ(ServerProcess().g_DVRCurrent, 5);
}

TEST_F(InitializeTest, TerminateNamesTheDvrOnceTheLastReferenceGoes) {
  QString port;
  {
    // Three references hold the object: this one, the fixture's list and ServerObjects. The test
    // drops them one after the other and expects the terminate line after the last. The port is
    // copied out because sCmd ends with the block.
    const auto server = NewServerObject();
    const QStringList sCmd = Configuration(3);
    port = sCmd[4];
    ASSERT_TRUE(Start(server, sCmd));
  }
  servers.clear();
  EXPECT_FALSE(MainLogHas(QStringLiteral("Class_Terminate(2-3-")));  // ServerObjects still holds it
  ServerProcess().ServerObjects.clear();
  // Its window, still loaded, points up at it without holding it.
  const auto window = DisplayWindowAt(3);
  ASSERT_TRUE(window);
  EXPECT_FALSE(window->oParent);
  EXPECT_TRUE(MainLogHas(QStringLiteral("-8  --- Vistrand, clsVistrand, Class_Terminate(2-3-") + port +
                         QStringLiteral("), Lobby(127.0.0.1) ---")));
}

}  // namespace
}  // namespace vistrand::test

namespace vistrand::test {
namespace {

class LoginTest : public InitializeTest {};

TEST_F(LoginTest, LoginFromThePoolWithThePasswordKeptOutOfEveryLog) {
  const auto server = NewServerObject();
  ASSERT_TRUE(Start(server, Configuration(3)));
  EXPECT_EQ(server->ServerUsername(), kDvrUser);
  const auto window = DisplayWindowAt(3);
  EXPECT_EQ(window->UserName, kDvrUser);
  // The window needs the clear password in memory for its DVR link; the loop below makes sure that
  // neither this form nor the stored one has reached a log.
  EXPECT_EQ(window->Password, kClearPassword);
  EXPECT_EQ(window->ServerPassword, kClearPassword);
  for (const QString& line : mainLogLines() + serviceLogLines()) {
    EXPECT_FALSE(line.contains(kClearPassword)) << line.toStdString();
    EXPECT_FALSE(line.contains(kStoredPassword)) << line.toStdString();
  }
  EXPECT_TRUE(MainLogHas(QStringLiteral(", frmMain(3).UserName=operator1;")));
}

TEST_F(LoginTest, NoFreeLoginSendsEvent10320AndCarriesOn) {
  // The event carries the local time, so a fixed clock is needed to compare the whole record byte
  // for byte.
  SetLocalClock([] { return QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7)); });
  const auto server = NewServerObject();
  const QStringList sCmd = Configuration(3);
  ASSERT_TRUE(Start(server, sCmd));
  auto client = ConnectedClient(server->ServerPort());
  ASSERT_TRUE(client);
  // The event goes to the clients the component has taken in by then.
  const auto component = std::dynamic_pointer_cast<WinSockServer>(server->oSocket());
  ASSERT_TRUE(WaitUntil([&] { return component->ClientCount() == 1; }));
  // The refused DVR link gives the first start's login back; once it has, take
  // the pool's one login here, so that the second start finds none.
  ASSERT_TRUE(WaitUntil([&] { return MainLogHas(QStringLiteral("ConnectionFailedReset(")); }));
  QString takenUser, takenPassword;
  // Takes the login straight from the pool, outside any server object, so the start that follows
  // finds the pool empty but still succeeds.
  ASSERT_TRUE(GetTarsenUser(dvrId, takenUser, takenPassword, {}, {}, 0));
  ASSERT_TRUE(Start(server, sCmd));
  EXPECT_TRUE(server->ServerUsername().isEmpty());
  // Event 10316 of the refused DVR link may come before or after it.
  const QByteArray expected(
      "\x18"
      "44\x1a"
      "10320\x1a"
      "2024/03/04 05:06:07\x1a"
      "ADDR-7\x1aLobby\x1a"
      "127.0.0.1"
      "\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x19");
  // Gathers records over several looks and searches among them, so others arriving before or after
  // do no harm.
  QList<QByteArray> records;
  EXPECT_TRUE(WaitUntil([&] {
    records += client->TakeRecords();
    return records.contains(expected);
  }));
}

// A start whose take the database refuses (it fails in the batch of the
// start's takes) goes on as after any failed take: the DVR is sent nothing,
// the pool's failure is said, and the pool is looked at again until a take lands.
TEST_F(LoginTest, AStartWhoseTakeTheDatabaseRefusesSaysThePoolFailedAndTakesOnceItCan) {
  // A second way into the same database, used to change its behaviour while the server object
  // works on it.
  const auto backend =
      OpenDatabaseBackend(ConnectionString::Parse(ConnectionString()), BackendOpenMode::ExistingDatabase);
  // Taking a login updates a row of this table, so the trigger makes the take fail while the table
  // can still be read.
  backend->ExecuteScript(
      QStringLiteral("CREATE TRIGGER refuse_takes BEFORE UPDATE ON dvr_tarsen_users "
                     "BEGIN SELECT RAISE(ABORT, 'takes are refused'); END;"));
  const auto server = NewServerObject();
  ASSERT_TRUE(Start(server, Configuration(3)));
  const auto window = DisplayWindowAt(3);
  EXPECT_TRUE(server->ServerUsername().isEmpty());
  // True here means that the window holds no login; it turns false once a take succeeds.
  EXPECT_TRUE(window->blnUserReleased);
  EXPECT_TRUE(MainLogHas(QStringLiteral("LoginTakeBatch ??? ERROR, 1 of 1 DVR login takes failed")));
  EXPECT_TRUE(MainLogHas(QStringLiteral("takes are refused")));
  EXPECT_TRUE(
      MainLogHas(QStringLiteral("??? ERROR, the DVR login pool cannot be read, nothing sent to the DVR")));
  EXPECT_TRUE(window->ConnectRetry.waitingForLogin());
  ASSERT_TRUE(window->ConnectRetry.pending());
  // While waiting for a login, the retry timer runs at the interval for looking at the pool.
  EXPECT_EQ(window->ConnectRetry.interval(), ConnectionRetry::kLoginLookMs);

  backend->ExecuteScript(QStringLiteral("DROP TRIGGER refuse_takes;"));
  // Runs the timer's routine directly instead of waiting out the interval. The take then runs on a
  // worker, so its result has to be waited for.
  window->ConnectRetry.onRetryTimer();  // the next look at the pool, a take on the look-up worker
  ASSERT_TRUE(WaitUntil([&] { return !window->ConnectRetry.takeUnderWay(); }));
  EXPECT_EQ(window->UserName, kDvrUser);
  EXPECT_FALSE(window->blnUserReleased);
  EXPECT_TRUE(MainLogHas(QStringLiteral("a DVR login is free again after 1 looks at the pool, connecting;")));
}

TEST_F(LoginTest, DatabaseThatCannotBeOpenedFailsTheStart) {
  const auto server = NewServerObject();
  // The host's connection string names no known backend, so the start fails at the database,
  // before a window is made. The identity is not set by then either, which leaves the brackets in
  // the log line empty.
  host = std::make_shared<TestHost>(QStringLiteral("no such backend"));
  EXPECT_FALSE(Start(server, Configuration(3)));
  EXPECT_TRUE(MainLogHas(QStringLiteral("??? Vistrand, Initialize-() ??? ERROR, Line: ")));
  EXPECT_FALSE(DisplayWindowAt(3));
}

}  // namespace
}  // namespace vistrand::test
