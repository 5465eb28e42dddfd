#include "foundation/Constants.h"

#include <gtest/gtest.h>

#include "foundation/LogSwitches.h"

namespace vistrand {
namespace {

TEST(ConstantsTest, ProcessStartValuesAndInitialization) {
  ResetSwitchesToProcessStart();
  const LogSwitches& s = Switches();
  EXPECT_EQ(s.LogLevelMask, 0);
  EXPECT_EQ(s.DebugFlags, 0);
  EXPECT_FALSE(s.blnDebugMode || s.blnUnattended || s.blnLogToServiceFile || s.LogFileLocationSet);
  EXPECT_TRUE(s.LogFileLocation.isEmpty());
  EXPECT_EQ(s.ServerLogLevel, 0);

  for (int pass = 0; pass < 2; ++pass) {  // calling it again rewrites the same values
    InitializeConstants();
    EXPECT_EQ(s.LevelBit[0], 0);
    std::int64_t expected = 1;
    for (int k = 1; k <= 31; ++k, expected *= 2) EXPECT_EQ(s.LevelBit[k], expected) << k;
    EXPECT_EQ(s.LevelBit[31], 1073741824);
    EXPECT_EQ(s.LevelBit[32], 0);
    EXPECT_EQ(Separators().start, '\x18');
    EXPECT_EQ(Separators().end, '\x19');
    EXPECT_EQ(Separators().separator, '\x1a');
  }
  ResetSwitchesToProcessStart();
}

}  // namespace
}  // namespace vistrand
