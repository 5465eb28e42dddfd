#include "dvr/ResponseParser.h"

#include <gtest/gtest.h>

#include "foundation/FailureTrap.h"

namespace vistrand {
namespace {

TEST(ResponseParser, SplitsAFlatRunIntoNamesAndValuesInOrder) {
  ResponseParser parser;
  ResponseElements sResult;
  std::int16_t option = 1;
  ASSERT_TRUE(parser.ParseResponse(
      QStringLiteral(
          "<RESPONSE>Connect</RESPONSE><VS>DVR1</VS><MESSAGE>CONNECTED AND LOGGED IN</MESSAGE>\r\n"),
      sResult, option));
  ASSERT_EQ(sResult.UBound(), 2);
  EXPECT_EQ(sResult.Name(0), QStringLiteral("RESPONSE"));
  EXPECT_EQ(sResult.Value(0), QStringLiteral("Connect"));
  EXPECT_EQ(sResult.Name(1), QStringLiteral("VS"));
  EXPECT_EQ(sResult.Value(2), QStringLiteral("CONNECTED AND LOGGED IN"));
  EXPECT_EQ(option, 1);
  EXPECT_THROW(sResult.Name(3), Failure);
}

TEST(ResponseParser, KeepsEmptyNamesAndValuesAsWritten) {
  ResponseParser parser;
  ResponseElements sResult;
  std::int16_t option = 1;
  ASSERT_TRUE(parser.ParseResponse(QStringLiteral("<></><RESPONSE></RESPONSE><vs>x</vs>"), sResult, option));
  ASSERT_EQ(sResult.UBound(), 2);
  EXPECT_EQ(sResult.Name(0), QString());
  EXPECT_EQ(sResult.Value(1), QString());
  EXPECT_EQ(sResult.Name(2), QStringLiteral("vs"));
}

TEST(ResponseParser, RefusesTextsThatAreNotAFlatElementRun) {
  const char* texts[] = {
      "",
      "   ",
      "RESPONSE",
      "<RESPONSE>Connect",
      "<RESPONSE>Connect</VS>",
      "<RESPONSE>Connect</RESPONSE>junk",
      "<RESPONSE>Connect</RESPONSE> <VS>x</VS>",
      "<RESPONSE>a<b</RESPONSE>",
      "</RESPONSE>x</RESPONSE>",
      "<RESPONSE>Connect</response>",
      "<RESPONSE",
  };
  ResponseParser parser;
  for (const char* text : texts) {
    ResponseElements sResult;
    std::int16_t option = 1;
    EXPECT_FALSE(parser.ParseResponse(QString::fromLatin1(text), sResult, option)) << text;
  }
}

}  // namespace
}  // namespace vistrand
