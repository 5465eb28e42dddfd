/*
 * Checks padding at the front of a text up to a wanted length. A text already long enough comes
 * back unchanged, as it does for a zero or negative length.
 */
#include "foundation/TextUtilities.h"

#include <gtest/gtest.h>

namespace vistrand {
namespace {

TEST(TextUtilitiesTest, PadLeading) {
  struct Case {
    const char* text;
    std::int16_t length;
    const char* pad;
    const char* result;
  };
  // The whole pad is added once for each missing character: "7" to length 3 lacks two, so "ab"
  // gives "abab7", longer than asked. An empty pad adds nothing.
  const Case cases[] = {
      {"7", 2, "0", "07"}, {"5", 3, "0", "005"},    {"123", 2, "0", "123"}, {"12", 2, "0", "12"},
      {"", 3, "0", "000"}, {"7", 3, "ab", "abab7"}, {"7", 3, "", "7"},      {"7", 0, "0", "7"},
      {"7", -5, "0", "7"}, {"", 0, "0", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PadLeading(QString::fromLatin1(c.text), c.length, QString::fromLatin1(c.pad)),
              QString::fromLatin1(c.result))
        << c.text << " to " << c.length;
}

TEST(TextUtilitiesTest, PadLeadingToTheLongestLength) {
  // The largest std::int16_t, where a counter of that type has no room to step further.
  const QString padded = PadLeading(QStringLiteral("1"), 32767, QStringLiteral("0"));
  EXPECT_EQ(padded.size(), 32767);
  EXPECT_TRUE(padded.endsWith(QStringLiteral("01")));
}

}  // namespace
}  // namespace vistrand
