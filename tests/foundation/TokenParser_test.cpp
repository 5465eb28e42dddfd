/*
 * Checks that ProcessToken splits marked bytes into a table of records and fields. A false result
 * does not mean an empty table, so callers have to look at both.
 */
#include "foundation/TokenParser.h"

#include <gtest/gtest.h>

#include "support/ProgramFolderFixture.h"

namespace vistrand {
namespace {

using test::ProgramFolderFixture;
using TokenParserTest = ProgramFolderFixture;

const QByteArray S("\x18"), E("\x19"), F("\x1a");

TEST_F(TokenParserTest, TwoRecordsShareTheWidestWidth) {
  TokenTable table;
  // The first record has two fields and the second three, so the first is filled up with an empty
  // one.
  EXPECT_TRUE(ProcessToken(S + "A" + F + "B" + E + S + "1" + F + "2" + F + "3" + E, S, E, F, table, false));
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0], (std::vector<QByteArray>{"A", "B", ""}));
  EXPECT_EQ(table[1], (std::vector<QByteArray>{"1", "2", "3"}));
}

TEST_F(TokenParserTest, TrailingLineEndFailsButKeepsTheRecord) {
  TokenTable table;
  // The line end after the closed record makes the call fail.
  EXPECT_FALSE(ProcessToken(S + "41" + E + "\r\n", S, E, F, table, false));
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0][0], "41");
}

}  // namespace
}  // namespace vistrand
