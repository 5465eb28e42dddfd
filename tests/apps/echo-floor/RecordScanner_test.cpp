/*
 * Drives RecordScanner with byte streams cut into reads at awkward places and compares the records
 * handed to its callback. A record runs from \x18 to \x19, both included, with \x1a between its
 * fields. RecordCode, tested at the end, then takes the code out of such a record.
 */
#include "echo-floor/RecordScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vistrand::floor {
namespace {

// One stream: the reads as they arrive, the records expected from them, and whether Feed should
// accept the reads. An unended record is no refusal: it yields nothing, but whole stays true.
struct ScanCase {
  const char* name;
  std::vector<std::string> reads;
  std::vector<std::string> records;
  bool whole = true;  // every read was accepted
};

// GoogleTest finds this by argument-dependent lookup; without it, a failure would show the
// parameter as raw bytes.
void PrintTo(const ScanCase& c, std::ostream* out) { *out << c.name; }

class RecordScannerTest : public testing::TestWithParam<ScanCase> {};

TEST_P(RecordScannerTest, CutsTheStreamIntoRecords) {
  const ScanCase& c = GetParam();
  // The limit counts the start and end bytes too: 14 digits make a record of 16 bytes and pass, 15
  // digits make 17 and are refused.
  RecordScanner scanner(16);
  // Holds copies as strings, so the comparison does not depend on how long the bytes behind a view
  // stay valid.
  std::vector<std::string> records;
  // Once a read is refused, the && below stops further calls to Feed, so the scanner is not used
  // past its first refusal.
  bool whole = true;
  for (const std::string& read : c.reads)
    whole = whole && scanner.Feed(read, [&](std::string_view record) { records.emplace_back(record); });
  // Checked for refused streams as well: a record over the limit must not be handed on, not even
  // cut short.
  EXPECT_EQ(records, c.records);
  EXPECT_EQ(whole, c.whole);
}

// Bytes outside a record are dropped, including a stray \x19 before the next \x18. In the case
// over several reads the total is 1 + 10 + 5 + 1 = 17 bytes, so the limit applies to the record
// and not to a single read.
INSTANTIATE_TEST_SUITE_P(Streams, RecordScannerTest,
                         testing::Values(ScanCase{"OneRecord",
                                                  {"\x18"
                                                   "41\x19"},
                                                  {"\x18"
                                                   "41\x19"}},
                                         ScanCase{"TwoInOneRead",
                                                  {"\x18"
                                                   "41\x19\x18"
                                                   "47\x1a"
                                                   "3\x19"},
                                                  {"\x18"
                                                   "41\x19",
                                                   "\x18"
                                                   "47\x1a"
                                                   "3\x19"}},
                                         ScanCase{"SplitOverThreeReads",
                                                  {"\x18", "4",
                                                   "1\x1a"
                                                   "x\x19"},
                                                  {"\x18"
                                                   "41\x1a"
                                                   "x\x19"}},
                                         ScanCase{"EndOfOneAndStartOfNextInOneRead",
                                                  {"\x18"
                                                   "4",
                                                   "1\x19\x18"
                                                   "3",
                                                   "9\x19"},
                                                  {"\x18"
                                                   "41\x19",
                                                   "\x18"
                                                   "39\x19"}},
                                         ScanCase{"NoiseAndLineEndsSkipped",
                                                  {"noise\x18"
                                                   "41\x19\r\n",
                                                   "\x19\x18"
                                                   "41\x19"},
                                                  {"\x18"
                                                   "41\x19",
                                                   "\x18"
                                                   "41\x19"}},
                                         ScanCase{"RecordAtTheLimit",
                                                  {"\x18"
                                                   "12345678901234\x19"},
                                                  {"\x18"
                                                   "12345678901234\x19"}},
                                         ScanCase{"RecordPastTheLimitInOneRead",
                                                  {"\x18"
                                                   "123456789012345\x19"},
                                                  {},
                                                  false},
                                         ScanCase{"RecordPastTheLimitOverReads",
                                                  {"\x18"
                                                   "1234567890",
                                                   "12345", "\x19"},
                                                  {},
                                                  false},
                                         ScanCase{"UnendedRecordWaits",
                                                  {"\x18"
                                                   "41"},
                                                  {}}),
                         [](const testing::TestParamInfo<ScanCase>& info) {
                           // Becomes part of the test's name, so the case names must be unique and
                           // hold no blanks or punctuation.
                           return std::string(info.param.name);
                         });

// Field zero ends at the first \x1a, or at \x19 when the record has a single field. "44" is
// therefore found without the fields after it.
TEST(RecordCodeTest, IsFieldZero) {
  EXPECT_EQ(RecordCode("\x18"
                       "41\x19"),
            "41");
  EXPECT_EQ(RecordCode("\x18"
                       "44\x1a"
                       "10334\x1a\x19"),
            "44");
  // A record with nothing between its ends has an empty code.
  EXPECT_EQ(RecordCode("\x18\x19"), "");
}

}  // namespace
}  // namespace vistrand::floor
