/*
 * Checks trace lines from the level switches down to the text that reaches the main log. Trace is
 * handed a function and not a finished text, so a switched-off level costs no building. The other
 * tests pin the exact wording of heads, fields and procedure names.
 */
#include "foundation/Trace.h"

#include <gtest/gtest.h>

#include "foundation/LogSwitches.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand {
namespace {

using TraceTest = test::ProgramFolderFixture;

TEST_F(TraceTest, TextIsBuiltOnlyWhenTheEntryWillBeWritten) {
  int built = 0;
  // The counter shows whether Trace called the function, which the log alone could not tell.
  auto text = [&] {
    ++built;
    return QStringLiteral("Vistrand, Initialize(1) BEGIN;");
  };
  Trace(8, text);
  EXPECT_EQ(built, 0);
  EXPECT_TRUE(mainLogLines().isEmpty());

  // Level n is bit n - 1 of the mask, so this lets level 8 through and still stops 9.
  Switches().LogLevelMask = 1 << 7;  // level 8
  Trace(9, text);
  EXPECT_EQ(built, 0);
  Trace(8, text);
  EXPECT_EQ(built, 1);

  Switches().LogLevelMask = 0;
  Switches().DebugFlags = kDebugFlagAllLevels;
  Trace(30, text);
  Trace(33, text);
  // Of the two calls above only level 30 was built and written; 33 stays out even with the flag
  // for all levels.
  EXPECT_EQ(built, 2);
  ASSERT_EQ(mainLogLines().size(), 2);
  EXPECT_TRUE(mainLogLines()[0].endsWith(QStringLiteral("-8  Vistrand, Initialize(1) BEGIN;")));
  EXPECT_TRUE(mainLogLines()[1].endsWith(QStringLiteral("-30 Vistrand, Initialize(1) BEGIN;")));
}

TEST_F(TraceTest, TraceLineForm) {
  // Each call appends one name and value and can be followed by another; end() closes the line
  // with a semicolon. The values cover the kinds with their own form, such as bool written as True
  // or False.
  const QString line = TraceFields(TraceHead(u"Vistrand", u"Initialize", u"3-1-2") + QStringLiteral("BEGIN"))(
                           u"blnDebugMode", true)(u"Connected", false)(u"m_DVRCurrent", std::int16_t{2})(
                           u"lAlertID", 10317L)(u"DVRName", QStringLiteral("Gate"))(u"sIP", "10.0.0.5")
                           .end();
  EXPECT_EQ(line, QStringLiteral("Vistrand, Initialize(3-1-2) BEGIN, blnDebugMode=True, Connected=False, "
                                 "m_DVRCurrent=2, lAlertID=10317, DVRName=Gate, sIP=10.0.0.5;"));
  // Without an ID the brackets stay, empty, and the blank after them lets the text follow
  // directly.
  EXPECT_EQ(TraceHead(u"modAll", u"SetBit"), QStringLiteral("modAll, SetBit() "));
}

TEST(ProcedureTextTest, NamesAProcedureInEachFormOfTheLogLines) {
  const struct {
    QString text;
    const char* expected;
  } cases[] = {
      {ProcedureText(u"Vistrand", u"Initialize"), "Vistrand, Initialize"},
      {ProcedureText(u"Vistrand", u"Initialize", u"3-1-2"), "Vistrand, Initialize-3-1-2"},
      {ProcedureText(u"Vistrand", u"Initialize", u""), "Vistrand, Initialize-"},  // an ID not yet known
      {ProcedureCall(u"Tarsen, frmDisplayTemplate", u"Form_Load", u"2"),
       "Tarsen, frmDisplayTemplate, Form_Load(2)"},
      {ProcedureCall(u"modAll", u"SetBit"), "modAll, SetBit()"},
      {TraceHead(u"Vistrand", u"Connect", u"1"), "Vistrand, Connect(1) "},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, QString::fromUtf8(c.expected));

  // Built late, the text takes the ID as it stands when it is built.
  QString id;
  // Keeps hold of the caller's id and not of its present text, so id must live until the last call
  // of late.
  const LateProcedureText late(u"Vistrand", u"Initialize", id);
  id = QStringLiteral("2-3-900");
  EXPECT_EQ(late(), QStringLiteral("Vistrand, Initialize-2-3-900"));
  EXPECT_EQ(BoolText(true), QStringLiteral("True"));
  EXPECT_EQ(BoolText(false), QStringLiteral("False"));
}

}  // namespace
}  // namespace vistrand
