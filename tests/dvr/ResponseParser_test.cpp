#include "dvr/ResponseParser.h"

#include <gtest/gtest.h>

#include "dvrprotocol/DvrElementReader.h"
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

// The grammar itself is the element reader's (its own table); the parser
// takes off the blanks around a text and refuses what is left empty.
TEST(ResponseParser, RefusesTextsThatAreNotAFlatElementRun) {
  const char* texts[] = {"", "   ", "\r\n", "<RESPONSE>Connect</RESPONSE> <VS>x</VS>",
                         "</RESPONSE>x</RESPONSE>"};
  ResponseParser parser;
  for (const char* text : texts) {
    ResponseElements sResult;
    std::int16_t option = 1;
    EXPECT_FALSE(parser.ParseResponse(QString::fromLatin1(text), sResult, option)) << text;
    EXPECT_EQ(sResult.UBound(), -1) << text;
  }
}

// The window parses the elements its DVR link read beside the text: for every
// text the parse is the one reading the text here would give, whether the
// link read it (plain names) or not (then the text is read here).
TEST(ResponseParser, TheLinksElementsGiveTheParseReadingTheTextWould) {
  const QString texts[] = {
      QStringLiteral("<RESPONSE>Connect</RESPONSE><VS>DVR1</VS><MESSAGE>CONNECTED AND LOGGED IN</MESSAGE>"),
      QStringLiteral("<EVENT>EventPolling</EVENT><CHANNEL></CHANNEL><TYPE>Alarm</TYPE>"),
      QStringLiteral("<></><RESPONSE></RESPONSE><vs>x</vs>"),  // a name the link refuses
      QStringLiteral("  <RESPONSE>Close</RESPONSE>\r\n"),      // blanks the link refuses
      QStringLiteral("<RESPONSE>MoveView</RESPONSE>garbage"),  // refused by both
      QStringLiteral("<R-1>a</R-1>"),                          // a name only the window takes
  };
  for (const QString& text : texts) {
    ResponseParser parser;
    ResponseElements own, handed;
    std::int16_t option = 1;
    const bool read = parser.ParseResponse(text, own, option);
    const bool taken =
        parser.ParseResponse(text, ReadDvrElements(text).value_or(DvrElements{}), handed, option);
    ASSERT_EQ(taken, read) << text.toStdString();
    ASSERT_EQ(handed.UBound(), own.UBound()) << text.toStdString();
    for (int k = 0; k <= own.UBound(); ++k) {
      EXPECT_EQ(handed.Name(k), own.Name(k));
      EXPECT_EQ(handed.Value(k), own.Value(k));
    }
  }
}

}  // namespace
}  // namespace vistrand
