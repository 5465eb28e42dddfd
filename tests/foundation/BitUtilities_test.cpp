#include "foundation/BitUtilities.h"

#include <gtest/gtest.h>

#include "support/ProgramFolderFixture.h"

namespace vistrand {
namespace {

using BitUtilitiesTest = test::ProgramFolderFixture;

TEST_F(BitUtilitiesTest, BinaryDigits) {
  struct Case {
    std::int32_t n;
    const char* digits;
  };
  const Case cases[] = {{0, "0"},
                        {1, "1"},
                        {6, "110"},
                        {20, "10100"},
                        {2147483647, "1111111111111111111111111111111"},
                        {-1, "0"},
                        {-6, "000"},
                        {-2147483647 - 1, "00000000000000000000000000000000"}};
  for (const auto& c : cases) EXPECT_EQ(ToBinary(c.n), QString::fromLatin1(c.digits)) << c.n;
}

TEST_F(BitUtilitiesTest, BinaryDigitsBack) {
  struct Case {
    const char* digits;
    std::int32_t n;
  };
  const Case cases[] = {{"110", 6},
                        {"0", 0},
                        {"", 0},
                        {"000110", 6},
                        {"1x1", 5},  // other characters count as 0
                        {"1111111111111111111111111111111", 2147483647},
                        {"0000000001111111111111111111111111111111", 2147483647}};
  for (const auto& c : cases) EXPECT_EQ(ToLong(QString::fromLatin1(c.digits)), c.n) << c.digits;
  EXPECT_TRUE(mainLogLines().isEmpty());
}

TEST_F(BitUtilitiesTest, DigitsPast31BitsAreALoggedOverflow) {
  EXPECT_EQ(ToLong(QStringLiteral("1") + QString(31, u'0')), 0);
  ASSERT_EQ(mainLogLines().size(), 1);
  EXPECT_TRUE(mainLogLines()[0].contains(QStringLiteral("??? modAllConst, ToLong() ??? ERROR, Line: ")));
  EXPECT_TRUE(mainLogLines()[0].endsWith(QStringLiteral(", Overflow")));
}

TEST_F(BitUtilitiesTest, AndOfBinaryDigits) {
  struct Case {
    std::int32_t a, b, result;
  };
  const Case cases[] = {{20, 4, 4},
                        {20, 8, 0},
                        {5, 0, 0},
                        {0, 5, 0},
                        {7, 5, 5},
                        {255, 256, 0},
                        {2147483647, 12345, 12345},
                        {-1, 5, 0},
                        {5, -1, 0},
                        {-2147483647 - 1, 2147483647, 0}};
  for (const auto& c : cases) EXPECT_EQ(BitWiseAnd(c.a, c.b), c.result) << c.a << " AND " << c.b;
}

TEST_F(BitUtilitiesTest, PowersOfTwo) {
  struct Case {
    std::int16_t n;
    std::int32_t value;
    bool logged;
  };
  const Case cases[] = {{0, 1, false}, {1, 2, false},  {15, 32768, false}, {30, 1073741824, false},
                        {31, 0, true}, {100, 0, true}, {-1, 0, false},     {-32768, 0, false}};
  int logged = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(SetBit(c.n), c.value) << c.n;
    logged += c.logged;
    EXPECT_EQ(mainLogLines().size(), logged) << c.n;
  }
  EXPECT_TRUE(mainLogLines().last().contains(QStringLiteral("??? modAll, SetBit() ??? ERROR, Line: ")));
}

}  // namespace
}  // namespace vistrand
