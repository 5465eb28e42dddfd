/*
 * Pins down how ProcessToken turns delimited bytes into a table of rows and cells. Its result says
 * whether the whole source was consumed, while the table can hold finished records even when the
 * result is false, so most cases check both. Further tests cover the 32767 position limit, the log
 * output, empty delimiters and a bound on table size. The log tests set the switches first, then
 * parse, then read the main log.
 */
#include "wsprotocol/TokenParser.h"

#include <gtest/gtest.h>

#include "foundation/FixedLogTime.h"
#include "foundation/Log.h"
#include "foundation/LogSwitches.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand {
namespace {

using Rows = TokenTable;

const QByteArray S("\x18"), E("\x19"), F("\x1a");

class TokenParserTest : public test::ProgramFolderFixture {
 protected:
  // Fixes the three one-byte delimiters; tests that need others call ProcessToken directly.
  bool parse(const QByteArray& source, TokenTable& table, bool debug = false) {
    return ProcessToken(source, S, E, F, table, debug);
  }
};

struct ParseCase {
  const char* name;
  QByteArray source;
  bool consumed;
  Rows rows;
};

TEST_F(TokenParserTest, RecordsFieldsAndLeftovers) {
  // Rows are padded with empty cells to the widest record, so a one-field record beside a
  // three-field one becomes {"A", "", ""}. Text before a start is skipped, but text after the last
  // end makes the result false, as no further record is found there. Expected strings such as
  // "A\x18" "B" are split because B would otherwise be read as another hex digit.
  const ParseCase cases[] = {
      {"one record, two fields", S + "A" + F + "B" + E, true, {{"A", "B"}}},
      {"one field", S + "41" + E, true, {{"41"}}},
      {"two records share the widest width",
       S + "A" + F + "B" + E + S + "1" + F + "2" + F + "3" + E,
       true,
       {{"A", "B", ""}, {"1", "2", "3"}}},
      {"a wide record first",
       S + "1" + F + "2" + F + "3" + E + S + "A" + E,
       true,
       {{"1", "2", "3"}, {"A", "", ""}}},
      {"empty fields", S + F + E, true, {{"", ""}}},
      {"separator right before the end", S + "A" + F + F + E, true, {{"A", "", ""}}},
      {"empty record", S + E, true, {{""}}},
      {"text between records is skipped", "noise" + S + "A" + E + "\r\n" + S + "B" + E, true, {{"A"}, {"B"}}},
      {"a trailing CR LF fails but keeps the record", S + "41" + E + "\r\n", false, {{"41"}}},
      {"no end delimiter stores nothing", S + "A" + F + "B", false, {}},
      {"the unfinished second record is not stored", S + "A" + E + S + "B" + F, false, {{"A"}}},
      {"no start delimiter", QByteArray("plain text"), false, {}},
      {"an end before the start", E + S + "A" + E, true, {{"A"}}},
      {"a second start inside a record is text",
       S + "A" + S + "B" + E,
       true,
       {{"A\x18"
         "B"}}},
      {"bytes above 127 stay bytes",
       S + "\xe9\xff" + F + QByteArray(1, '\0') + E,
       true,
       {{"\xe9\xff", QByteArray(1, '\0')}}},
  };
  for (const auto& c : cases) {
    TokenTable table;
    EXPECT_EQ(parse(c.source, table), c.consumed) << c.name;
    EXPECT_EQ(table, c.rows) << c.name;
  }
}

// Nothing left to parse counts as success, yet the old rows stay, so a true result alone does not
// mean the table is new.
TEST_F(TokenParserTest, EmptySourceIsConsumedAndLeavesTheTableAlone) {
  TokenTable table{{"kept"}};
  EXPECT_TRUE(parse({}, table));
  EXPECT_EQ(table, (Rows{{"kept"}}));
}

TEST_F(TokenParserTest, NoRecordLeavesTheCallersTable) {
  TokenTable table{{"kept", "too"}};
  EXPECT_FALSE(parse("junk" + S + "A", table));
  EXPECT_EQ(table, (Rows{{"kept", "too"}}));
}

// The old table is wider and longer than the new one, which shows that neither its width nor its
// rows survive.
TEST_F(TokenParserTest, AFoundRecordReplacesTheCallersTable) {
  TokenTable table{{"x", "y", "z", "w"}, {"old"}, {"older"}};
  EXPECT_TRUE(parse(S + "A" + F + "B" + E, table));
  EXPECT_EQ(table, (Rows{{"A", "B"}}));
}

TEST_F(TokenParserTest, MultiCharacterDelimiters) {
  TokenTable table;
  EXPECT_TRUE(ProcessToken("<<a||b>>xx<<c>>", "<<", ">>", "||", table, false));
  EXPECT_EQ(table, (Rows{{"a", "b"}, {"c", ""}}));
}

TEST_F(TokenParserTest, PositionsBeyond32767Overflow) {
  // Record ends at byte 32766 and the next position (32767) still fits.
  const QByteArray fits = S + QByteArray(32764, 'a') + E + "z";
  ASSERT_EQ(fits.size(), 32767);
  TokenTable table;
  EXPECT_FALSE(parse(fits, table));  // "z" is no record
  ASSERT_EQ(table.size(), 1u);

  struct Case {
    const char* name;
    QByteArray source;
    std::size_t rowsKept;
  };
  // Positions count from 1. In the separator case F sits at byte 32775, and even the record ending
  // at byte 3 is lost, because the search for its separator runs past its own end. With no
  // separator in the source, the first record is stored before the second start, at byte 32774,
  // overflows. In the last case E is byte 32767, so the row is kept but the step to 32768 fails.
  const Case cases[] = {
      {"end delimiter at 32768", S + QByteArray(32766, 'a') + E, 0},
      {"start delimiter at 32768", QByteArray(32767, ' ') + S + "A" + E, 0},
      {"separator beyond 32767 while the end is near", S + "A" + E + S + QByteArray(32770, 'b') + F + E, 0},
      {"first record kept, second too far", S + "A" + E + QByteArray(32770, ' ') + S + "B" + E, 1},
      {"consumed at exactly 32767: the next position overflows", S + QByteArray(32765, 'a') + E, 1},
  };
  for (const auto& c : cases) {
    TokenTable rows;
    Switches().DebugFlags = 0;
    EXPECT_FALSE(parse(c.source, rows)) << c.name;
    EXPECT_EQ(rows.size(), c.rowsKept) << c.name;
  }
}

TEST_F(TokenParserTest, OverflowIsLoggedAtLevelZero) {
  TokenTable table;
  EXPECT_FALSE(parse(S + QByteArray(40000, 'a') + E, table));
  EXPECT_TRUE(mainLogLines().isEmpty());  // level 0 is written only when every level is

  Switches().DebugFlags = kDebugFlagAllLevels;
  EXPECT_FALSE(parse(S + QByteArray(40000, 'a') + E, table));
  // The raw bytes are needed to tell the line break inside the message, shown as ^M^J, from the
  // real CR LF ending the log line.
  const QByteArray log = test::BytesOf(MainLogPath());
  EXPECT_TRUE(log.contains("-0  modAllConst, ProcessToken() ??? ERROR Line : "))
      << log.left(200).toStdString();
  EXPECT_TRUE(log.contains("^M^JOverflow\r\n")) << log.left(200).toStdString();
}

TEST_F(TokenParserTest, DebugTraceShowsTheSourceAndEveryCell) {
  Switches().ServerLogLevel = 8;
  // Level n is bit n - 1. The source is traced at level 8 and the cells at level 30, so both bits
  // are needed.
  Switches().LogLevelMask = (1 << 7) | (1 << 29);  // levels 8 and 30
  TokenTable table;
  EXPECT_TRUE(parse(S + "32" + F + "5" + E + S + "7" + E, table, true));
  QStringList lines = mainLogLines();
  for (QString& line : lines) line = line.mid(22);  // after the time stamp
  // The second record has one field in a table two cells wide; its padding cell (1, 1) gets no
  // trace line.
  EXPECT_EQ(lines, (QStringList{
                       // The framing characters in caret form, as every log line shows them.
                       QStringLiteral("-8  modAllConst, ProcessToken() sSource=^X32^Z5^Y^X7^Y---"),
                       QStringLiteral("-30 modAllConst, ProcessToken() sDataBack(0, 0)=32"),
                       QStringLiteral("-30 modAllConst, ProcessToken() sDataBack(0, 1)=5"),
                       QStringLiteral("-30 modAllConst, ProcessToken() sDataBack(1, 0)=7"),
                   }));
}

// Opening every log level is not enough: the trace also needs the debug argument, unlike the
// overflow error, which is logged without it.
TEST_F(TokenParserTest, NoDebugTraceUnlessAsked) {
  Switches().DebugFlags = kDebugFlagAllLevels;
  TokenTable table;
  EXPECT_TRUE(parse(S + "A" + E, table));
  EXPECT_TRUE(mainLogLines().isEmpty());
}

TEST_F(TokenParserTest, EmptyDelimitersAlwaysReturn) {
  struct Case {
    const char* name;
    QByteArray source, start, end, separator;
    bool consumed;
    Rows rows;
  };
  // An empty delimiter matches without using up bytes, so the parser must still stop. In "a;b" the
  // record a ends at the semicolon, then b has no end and the result is false. In "<a<b" each
  // start gives an empty record, and the tail b has no start.
  const Case cases[] = {
      {"no start and no end frame nothing", "abc", "", "", F, false, {{""}}},
      {"no separator splits nothing",
       S + "a" + F + "b" + E,
       S,
       E,
       "",
       true,
       {{"a\x1a"
         "b"}}},
      {"no start: records run from one end to the next", "a;b", "", ";", "", false, {{"a"}}},
      {"no end: each record ends where it starts", "<a<b", "<", "", F, false, {{""}, {""}}},
  };
  for (const auto& c : cases) {
    TokenTable table;
    EXPECT_EQ(ProcessToken(c.source, c.start, c.end, c.separator, table, false), c.consumed) << c.name;
    EXPECT_EQ(table, c.rows) << c.name;
  }
}

// Rows share one width, so short input can ask for a huge table: 16001 cells times 8350 records is
// over 133 million. The source is 32700 bytes, below the position limit, so it is the table size
// that must stop the parse. Within 1 << 20 cells, at most 65 such rows fit.
TEST_F(TokenParserTest, OneWideRecordAndManyEmptyOnesCannotExhaustMemory) {
  QByteArray source = S + QByteArray(16000, '\x1a') + E;
  while (source.size() < 32700) source += S + E;
  TokenTable table;
  EXPECT_FALSE(parse(source, table));
  EXPECT_LE(table.size() * table.front().size(), std::size_t{1} << 20);
}

TEST_F(TokenParserTest, ManyRecordsOfAFullMessage) {
  QByteArray source;
  for (int i = 0; source.size() < 30000; ++i) source += S + QByteArray::number(i) + F + "x" + E;
  TokenTable table;
  ASSERT_TRUE(parse(source, table));
  // Each record carries its own index, so a lost or repeated row would make the last index differ
  // from the row count minus one. Here 3889 records end with 3888.
  EXPECT_EQ(table.back()[0], QByteArray::number(static_cast<int>(table.size()) - 1));
  for (const auto& row : table) ASSERT_EQ(row.size(), 2u);
}

}  // namespace
}  // namespace vistrand
