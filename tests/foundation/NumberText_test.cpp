/*
 * Pins down in tables which texts count as numbers and which integers they become. NumericValue
 * takes signs, fractions and exponents, while PlainDigitsValue takes bare digits only and has to
 * agree with it wherever it gives a value. ToInteger16 and ToInteger32 round to whole numbers and
 * throw a Failure for a text that is no number or does not fit.
 */
#include "foundation/NumberText.h"

#include <gtest/gtest.h>

#include <optional>

#include "foundation/FailureTrap.h"

namespace vistrand {
namespace {

TEST(NumberTextTest, WhatCountsAsNumeric) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // Blanks and tabs may stand around the number and a blank after the sign, but not between
  // digits. Digits may be missing on one side of the point, not on both.
  const Case cases[] = {
      {"0", 0.0},
      {"17", 17.0},
      {"007", 7.0},
      {"123456789", 123456789.0},
      {"1234567890", 1234567890.0},
      {"-17", -17.0},
      {"+17", 17.0},
      {"  17  ", 17.0},
      {"\t17\t", 17.0},
      {"- 17", -17.0},
      {"1.25", 1.25},
      {".5", 0.5},
      {"5.", 5.0},
      {"-.5", -0.5},
      {"1e3", 1000.0},
      {"2E-1", 0.2},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1 2", std::nullopt},
      {"12a", std::nullopt},
      {"0x1F", std::nullopt},
      {"1,000", std::nullopt},
      {"--1", std::nullopt},
      {"1e", std::nullopt},
      {"e3", std::nullopt},
      {"\xd9\xa3", std::nullopt},  // an Arabic-Indic three
  };
  for (const auto& c : cases) EXPECT_EQ(NumericValue(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(NumberTextTest, PlainDigitsAreReadAloneAndAlikeFromTextAndBytes) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  };
  // Nine digits are the limit. Even 999999999 fits 32 bits, so no overflow check is needed, and
  // ten digits are refused although 1234567890 would fit.
  const Case cases[] = {
      {"0", 0},
      {"41", 41},
      {"0032", 32},
      {"123456789", 123456789},
      {"", std::nullopt},
      {"1234567890", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1.0", std::nullopt},
      {"4\x1a"
       "1",
       std::nullopt},
      {"\xd9\xa3", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlainDigitsValue(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_EQ(PlainDigitsValue(QByteArrayView(c.text)), c.value) << c.text;
    // What is plain digits reads as the same number by the general rule.
    if (c.value) {
      EXPECT_EQ(NumericValue(QString::fromUtf8(c.text)), double(*c.value)) << c.text;
    }
  }
}

TEST(NumberTextTest, NumbersPastADoubleAreStillNumbers) {
  // Being numeric is a matter of form: 400 nines exceed the largest double, about 1.8e308, and
  // still count.
  EXPECT_TRUE(IsNumeric(QString(400, u'9')));
  EXPECT_TRUE(IsNumeric(QStringLiteral("-1e999")));
  // A value too small for a double becomes zero and is not refused.
  EXPECT_EQ(NumericValue(QStringLiteral("1e-999")), 0.0);
}

TEST(NumberTextTest, ConversionRoundsHalvesToEven) {
  struct Case {
    const char* text;
    std::int16_t value;
  };
  // A tie goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The range applies to the
  // rounded value: -32768.5 becomes -32768 and fits.
  const Case cases[] = {{"0.5", 0},         {"1.5", 2},          {"2.5", 2},       {"3.5", 4},
                        {"-0.5", 0},        {"-1.5", -2},        {"-2.5", -2},     {"2.4999", 2},
                        {"2.5001", 3},      {" 7 ", 7},          {"32767", 32767}, {"-32768", -32768},
                        {"32766.5", 32766}, {"-32768.5", -32768}};
  for (const auto& c : cases) EXPECT_EQ(ToInteger16(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(NumberTextTest, ConversionFailures) {
  struct Case {
    const char* text;
    bool to16;
    const char* description;
  };
  // 32767.5 rounds to the even 32768 and is one too many. 1e400 has the form of a number, so it is
  // an overflow and not a type mismatch.
  const Case cases[] = {
      {"32768", true, "Overflow"},
      {"-32769", true, "Overflow"},
      {"32767.5", true, "Overflow"},
      {"1e400", true, "Overflow"},
      {"2147483648", false, "Overflow"},
      {"-2147483649", false, "Overflow"},
      {"abc", true, "Type mismatch: \"abc\""},
      {"", false, "Type mismatch: \"\""},
  };
  for (const auto& c : cases) {
    try {
      if (c.to16)
        ToInteger16(QString::fromLatin1(c.text));
      else
        ToInteger32(QString::fromLatin1(c.text));
      // Reached only when nothing was thrown, which is the failure here.
      ADD_FAILURE() << c.text << " converted";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.description(), QString::fromLatin1(c.description)) << c.text;
    }
  }
  EXPECT_EQ(ToInteger32(QStringLiteral("2147483647")), 2147483647);
  // The lowest value is written as a subtraction because 2147483648 by itself does not fit a
  // 32-bit int.
  EXPECT_EQ(ToInteger32(QStringLiteral("-2147483648.4")), std::int32_t{-2147483647 - 1});
}

}  // namespace
}  // namespace vistrand
