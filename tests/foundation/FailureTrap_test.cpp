#include "foundation/FailureTrap.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/LogSwitches.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand {
namespace {

using FailureTrapTest = test::ProgramFolderFixture;

TEST_F(FailureTrapTest, FailureIsLoggedWithTheLineOfTheRaise) {
  int raisedAt = 0;
  bool after = false;
  const int result = Trap(QStringLiteral("Vistrand, GenerateAlert-1-2-3"), -7, [&]() -> int {
    raisedAt = __LINE__ + 1;
    Raise(QStringLiteral("Subscript out of range"));
    after = true;
    return 1;
  });
  EXPECT_EQ(result, -7);
  EXPECT_FALSE(after);
  ASSERT_EQ(mainLogLines().size(), 1);
  EXPECT_TRUE(
      mainLogLines()[0].endsWith(QStringLiteral("\t??? Vistrand, GenerateAlert-1-2-3() ??? ERROR, Line: ") +
                                 QString::number(raisedAt) + QStringLiteral(", Subscript out of range")))
      << mainLogLines()[0].toStdString();
}

TEST_F(FailureTrapTest, BodyResultPassesThroughAndNothingIsLogged) {
  EXPECT_EQ(Trap(QStringLiteral("m, p"), QString(), [] { return QStringLiteral("fine"); }),
            QStringLiteral("fine"));
  bool ran = false;
  Trap(QStringLiteral("m, p"), [&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(mainLogLines().isEmpty());
}

TEST_F(FailureTrapTest, AnyThrownThingIsCaughtAndDescribed) {
  Trap(QStringLiteral("m, a"), [] { throw std::runtime_error("disk full"); });
  Trap(QStringLiteral("m, b"), [] { throw 42; });
  Trap(QStringLiteral("m, c"), [] { throw Failure(QStringLiteral("Database access error"), 17, 3265); });
  const QStringList lines = mainLogLines();
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("??? m, a() ??? ERROR, Line: 0, disk full")));
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral("??? m, b() ??? ERROR, Line: 0, Unknown failure")));
  EXPECT_TRUE(lines[2].endsWith(QStringLiteral("??? m, c() ??? ERROR, Line: 17, Database access error")));
}

TEST_F(FailureTrapTest, AnInnerTrapKeepsTheFailureToItself) {
  const bool outer = Trap(QStringLiteral("m, outer"), false, [] {
    const int inner =
        Trap(QStringLiteral("m, inner"), 0, []() -> int { Raise(QStringLiteral("inner failure")); });
    return inner == 0;
  });
  EXPECT_TRUE(outer);
  ASSERT_EQ(mainLogLines().size(), 1);
  EXPECT_TRUE(mainLogLines()[0].contains(QStringLiteral("m, inner()")));
}

TEST_F(FailureTrapTest, BuiltProcedureTextSeesWhatTheBodyChanged) {
  QString id;
  int built = 0;
  const auto procedure = [&] {
    ++built;
    return QStringLiteral("Vistrand, Initialize-") + id;
  };
  EXPECT_EQ(Trap(procedure, 0, [] { return 5; }), 5);
  EXPECT_EQ(built, 0);  // built only for a failure
  const bool result = Trap(procedure, false, [&]() -> bool {
    id = QStringLiteral("2-3-900");
    Raise(QStringLiteral("Overflow"));
  });
  EXPECT_FALSE(result);
  EXPECT_EQ(built, 1);
  ASSERT_EQ(mainLogLines().size(), 1);
  EXPECT_TRUE(
      mainLogLines()[0].contains(QStringLiteral("??? Vistrand, Initialize-2-3-900() ??? ERROR, Line: ")))
      << mainLogLines()[0].toStdString();

  // A body without a result: the trap says whether it ran through.
  EXPECT_TRUE(Trap(procedure, [] {}));
  EXPECT_FALSE(Trap(procedure, [&] {
    id = QStringLiteral("4-1-7");
    Raise(QStringLiteral("Overflow"));
  }));
  EXPECT_EQ(built, 2);
  ASSERT_EQ(mainLogLines().size(), 2);
  EXPECT_TRUE(
      mainLogLines()[1].contains(QStringLiteral("??? Vistrand, Initialize-4-1-7() ??? ERROR, Line: ")));
}

TEST_F(FailureTrapTest, TheHookRunsBeforeTheLineAndMayAddToIt) {
  bool busy = true;
  QStringList logBeforeHook;
  const bool result = Trap(
      QStringLiteral("m, Grant"), false,
      [&]() -> bool {
        Raise(QStringLiteral("Type mismatch"));
        return true;
      },
      [&](CaughtFailure& failure) {
        logBeforeHook = mainLogLines();
        busy = false;  // the object put back in order
        failure.description += QStringLiteral(" at Lobby DVR(10.1.1.20)");
      });
  EXPECT_FALSE(result);
  EXPECT_FALSE(busy);
  EXPECT_TRUE(logBeforeHook.isEmpty());
  ASSERT_EQ(mainLogLines().size(), 1);
  EXPECT_TRUE(mainLogLines()[0].endsWith(QStringLiteral(", Type mismatch at Lobby DVR(10.1.1.20)")))
      << mainLogLines()[0].toStdString();

  // Without a result, and with a hook that fails in its turn: one line names both.
  Trap(
      QStringLiteral("m, Close"), [] { throw std::runtime_error("first"); },
      [](CaughtFailure&) { Raise(QStringLiteral("second")); });
  ASSERT_EQ(mainLogLines().size(), 2);
  EXPECT_TRUE(mainLogLines()[1].endsWith(QStringLiteral(", first (and on recovering: second)")))
      << mainLogLines()[1].toStdString();
}

TEST_F(FailureTrapTest, AHookThatWritesTheLineItselfLeavesTheTrapSilent) {
  const auto ownLine = [](CaughtFailure& failure) {
    LogAlwaysEventFile(QStringLiteral("own line: ") + failure.description);
    failure.logged = true;
  };
  EXPECT_FALSE(Trap(
      QStringLiteral("m, Quiet"), [] { Raise(QStringLiteral("refused")); }, ownLine));
  EXPECT_EQ(mainLogLines().size(), 1);
  EXPECT_TRUE(mainLogLines().last().endsWith(QStringLiteral("own line: refused")));

  // One that fails after saying it wrote the line: the trap writes it, naming both.
  Trap(
      QStringLiteral("m, Loud"), [] { Raise(QStringLiteral("first")); },
      [](CaughtFailure& failure) {
        failure.logged = true;
        Raise(QStringLiteral("second"));
      });
  ASSERT_EQ(mainLogLines().size(), 2);
  EXPECT_TRUE(mainLogLines().last().contains(QStringLiteral("??? m, Loud() ??? ERROR, Line: ")));
  EXPECT_TRUE(mainLogLines().last().endsWith(QStringLiteral(", first (and on recovering: second)")));
}

TEST_F(FailureTrapTest, ErrorsAlsoReachTheServiceLogWhenAsked) {
  Switches().blnLogToServiceFile = true;
  Switches().blnUnattended = true;
  Trap(QStringLiteral("m, p"), [] { Raise(QStringLiteral("x")); });
  EXPECT_EQ(mainLogLines().size(), 1);
  EXPECT_EQ(serviceLogLines().size(), 1);
}

}  // namespace
}  // namespace vistrand
