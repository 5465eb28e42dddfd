/*
 * Exercises the construction and destruction of a server object: the log switches it sets, the
 * lines it writes, and the socket component it creates through ComponentFactory. Two tests
 * register another creator under the component's ProgID, one that throws and one that returns
 * nothing, and end with WinSockServer::Register, because the registration outlives the test. In
 * both cases the object itself is still created, only without a socket.
 */
#include <gtest/gtest.h>

#include <QSysInfo>

#include "com/ComponentFactory.h"
#include "components/socketserver/WinSockServer.h"
#include "foundation/FailureTrap.h"
#include "foundation/LogSwitches.h"
#include "foundation/VistrandVersion.h"
#include "server/ServerFixture.h"

namespace vistrand::test {
namespace {

class ConstructionTest : public ServerFixture {};

TEST_F(ConstructionTest, LogsVersionComputerNameAndCreatesTheSocketComponent) {
  const auto server = NewServerObject();
  ASSERT_TRUE(server);
  const QString version = QString::fromLatin1(kVersion);
  EXPECT_EQ(server->Version(), version);
  EXPECT_EQ(server->ClassName(), QStringLiteral("Vistrand.clsVistrand"));
  EXPECT_TRUE(Switches().blnUnattended);
  EXPECT_TRUE(Switches().blnLogToServiceFile);
  EXPECT_EQ(Switches().ServerLogLevel, 8);
  EXPECT_TRUE(std::dynamic_pointer_cast<WinSockServer>(server->oSocket()));
  EXPECT_TRUE(ServiceLogHas(QStringLiteral("\tVistrand, Class_Initialize() Version=") + version));
  const QStringList expected = {
      QStringLiteral("-1  Vistrand, clsVistrand, Class_Initialize() Version=") + version,
      QStringLiteral("-8  Vistrand, clsVistrand, Class_Initialize() ComputerName=") +
          QSysInfo::machineHostName(),
      QStringLiteral(
          "-8  Vistrand, Class_Initialize() Set oSocket = \"MorvaneWinSockServer.clsWinSockServer\""),
      QStringLiteral("-8  Vistrand, Class_Initialize() Create oSocket Object OK"),
      QStringLiteral("-8  Vistrand, clsVistrand, Class_Initialize() END")};
  QStringList lines;
  // Cuts off what stands before the level, which follows an AM or PM: "10:20:30 AM-8  Vistrand"
  // becomes "-8  Vistrand". If "M-" is not found, -1 + 1 gives 0 and the line stays whole.
  for (const QString& line : mainLogLines()) lines.append(line.mid(line.indexOf(QStringLiteral("M-")) + 1));
  // Comparing whole lists also fixes the order and rules out extra lines.
  EXPECT_EQ(lines, expected);
}

TEST_F(ConstructionTest, SocketComponentThatCannotBeCreatedEndsConstructionWithItsOwnText) {
  ComponentFactory::Register(kSocketServerProgId,
                             []() -> ComObjectPtr { throw Failure(QStringLiteral("boom")); });
  const auto server = NewServerObject();
  ASSERT_TRUE(server);
  EXPECT_FALSE(server->oSocket());
  EXPECT_TRUE(MainLogHas(QStringLiteral("??? Vistrand, Class_Initialize() ??? ERROR, Line: ")));
  EXPECT_TRUE(MainLogHas(QStringLiteral(", Can't Create Object for MorvaneWinSockServer.dll")));
  EXPECT_FALSE(MainLogHas(QStringLiteral("boom")));
  EXPECT_FALSE(MainLogHas(QStringLiteral("Class_Initialize() END")));
  WinSockServer::Register();
}

TEST_F(ConstructionTest, SocketComponentCreatedAsNothingIsLogged) {
  // Unlike the creator that throws, a null result does not break off construction: the error is
  // logged and the END line still follows.
  ComponentFactory::Register(kSocketServerProgId, []() -> ComObjectPtr { return nullptr; });
  const auto server = NewServerObject();
  ASSERT_TRUE(server);
  EXPECT_FALSE(server->oSocket());
  EXPECT_TRUE(
      MainLogHas(QStringLiteral("\tVistrand, Class_Initialize() ERROR, Can't create oSocket Object")));
  EXPECT_TRUE(MainLogHas(QStringLiteral("Class_Initialize() END")));
  WinSockServer::Register();
}

TEST_F(ConstructionTest, TerminateWritesOneLineWithTheObjectsIdentity) {
  NewServerObject();
  // The returned pointer was not kept, so clearing the fixture's list drops the last reference and
  // runs the destructor. The brackets in its line are empty because the object was not started.
  servers.clear();
  EXPECT_TRUE(MainLogHas(QStringLiteral("-8  --- Vistrand, clsVistrand, Class_Terminate(), () ---")));
}

}  // namespace
}  // namespace vistrand::test
