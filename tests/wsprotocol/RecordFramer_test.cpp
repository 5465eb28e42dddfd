/*
 * Checks how a byte stream is cut into records when they arrive whole, in pieces or with noise
 * around them. Each case feeds its chunks to one framer, whose state carries over between chunks,
 * and takes steps until one yields no record. The records, dropped byte count and oversize flag
 * gathered on the way are then compared with the case.
 */
#include "wsprotocol/RecordFramer.h"

#include <gtest/gtest.h>

#include <QList>

namespace vistrand {
namespace {

struct FramingCase {
  const char* name;
  QList<QByteArray> chunks;  // fed one after another, every record taken after each
  QList<QByteArray> records;
  std::int64_t dropped;
  bool oversized;
};

// S and E stand for the record characters.
QByteArray Wire(QByteArray text) { return text.replace('S', '\x18').replace('E', '\x19'); }

// GoogleTest finds this through argument-dependent lookup and prints the case name instead of raw
// bytes.
void PrintTo(const FramingCase& c, std::ostream* out) { *out << c.name; }

class RecordFramerTest : public ::testing::TestWithParam<FramingCase> {};

TEST_P(RecordFramerTest, CutsRecords) {
  const FramingCase& c = GetParam();
  RecordFramer framer(12);
  QList<QByteArray> records;
  std::int64_t dropped = 0;
  bool oversized = false;
  for (const QByteArray& chunk : c.chunks) {
    framer.Feed(Wire(chunk));
    while (true) {
      const auto step = framer.Next();
      // Added before the outcome is tested, so bytes dropped by a step without a record count too.
      dropped += step.dropped;
      if (step.outcome == RecordFramer::Outcome::Oversized) oversized = true;
      if (step.outcome != RecordFramer::Outcome::Record) break;
      records.append(step.record.toByteArray());
    }
  }
  QList<QByteArray> expected;
  for (const QByteArray& r : c.records) expected.append(Wire(r));
  EXPECT_EQ(records, expected);
  EXPECT_EQ(dropped, c.dropped);
  EXPECT_EQ(oversized, c.oversized);
}

// The limit of 12 includes both framing characters: ten digits make 1 + 10 + 1 = 12 bytes and
// pass, eleven make 13. NoiseBeforeAndBetween drops 2 + 4 + 1 = 7 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordFramerTest,
    ::testing::Values(FramingCase{"OneRecord", {"S41E"}, {"S41E"}, 0, false},
                      FramingCase{"TwoInOneRead", {"S41ES47E"}, {"S41E", "S47E"}, 0, false},
                      FramingCase{"SplitAcrossReads", {"S4", "1", "ES4", "7E"}, {"S41E", "S47E"}, 0, false},
                      FramingCase{"ByteByByte", {"S", "4", "1", "E"}, {"S41E"}, 0, false},
                      FramingCase{"LineEndAfterRecord", {"S41E\r\n", "S47E"}, {"S41E", "S47E"}, 2, false},
                      FramingCase{"NoiseBeforeAndBetween", {"xyS41Ezz\r\nS47E!"}, {"S41E", "S47E"}, 7, false},
                      FramingCase{"EndWithoutStart", {"41ES47E"}, {"S47E"}, 3, false},
                      FramingCase{"ExactlyAtLimit", {"S1234567890E"}, {"S1234567890E"}, 0, false},
                      FramingCase{"CompleteButTooLong", {"S12345678901E"}, {}, 0, true},
                      FramingCase{"UnendedPastLimit", {"S123456", "789012"}, {}, 0, true},
                      FramingCase{"UnendedWithinLimit", {"S12345"}, {}, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Ten bytes with no end exceed the limit of 8, and the buffer must be empty afterwards.
TEST(RecordFramerLimitTest, OversizedRecordIsNotHeld) {
  RecordFramer framer(8);
  framer.Feed(Wire("S123456789"));
  EXPECT_EQ(framer.Next().outcome, RecordFramer::Outcome::Oversized);
  EXPECT_EQ(framer.PendingBytes(), 0);
}

}  // namespace
}  // namespace vistrand
