/*
 * Checks that filling the rate table overwrites what it held, with PAL in column 0 and NTSC in
 * column 1.
 */
#include "foundation/RecordRate.h"

#include <gtest/gtest.h>

namespace vistrand {
namespace {

TEST(RecordRateTest, TableIsRefilledWithPalAndNtscRates) {
  RecordRateTable table;
  // A cell the call left alone would keep this text and fail the suffix checks below.
  for (auto& row : table) row = {QStringLiteral("stale"), QStringLiteral("stale")};
  GetRecordRate(table);
  EXPECT_EQ(table[0][0], QStringLiteral("0.8 ips PAL"));
  EXPECT_EQ(table[0][1], QStringLiteral("1.0 ips NTSC"));
  EXPECT_EQ(table[2][0], QStringLiteral("6.25 ips PAL"));
  EXPECT_EQ(table[6][1], QStringLiteral("120 ips NTSC"));
  for (const auto& row : table) {
    EXPECT_TRUE(row[0].endsWith(QStringLiteral(" ips PAL")));
    EXPECT_TRUE(row[1].endsWith(QStringLiteral(" ips NTSC")));
  }
}

}  // namespace
}  // namespace vistrand
