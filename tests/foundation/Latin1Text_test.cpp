#include "foundation/Latin1Text.h"

#include <gtest/gtest.h>

namespace vistrand {
namespace {

TEST(Latin1TextTest, EachCharacterIsOneByteOrOneQuestionMark) {
  const struct {
    QString text;
    QByteArray bytes;
  } cases[] = {
      {QStringLiteral("Lobby 7"), "Lobby 7"},
      {QString::fromUtf8("Caf\xC3\xA9 \xC3\xBF"), "Caf\xE9 \xFF"},         // Latin-1 as it is
      {QString::fromUtf8("T\xC3\xBCr \xE6\x9D\xB1"), "T\xFCr ?"},          // a CJK character
      {QString::fromUtf8("Cam \xF0\x9F\x98\x80!"), "Cam ?!"},              // beyond the BMP: one '?'
      {QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80"), "??"},       // two of them: two
      {QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b"), "a?b"},  // a lone high surrogate
      {QChar(0xDE00) + QStringLiteral("z"), "?z"},                         // a lone low surrogate
      {QString::fromUtf8("\xE2\x82\xAC"), "?"},                            // the euro sign is not Latin-1
      {QString(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(Latin1Bytes(c.text), c.bytes);
  }
}

TEST(Latin1TextTest, AppendingKeepsWhatIsThere) {
  QByteArray bytes(
      "\x18"
      "44");
  AppendLatin1(bytes, QString::fromUtf8("\x1A"
                                        "Eingang \xF0\x9F\x98\x80"));
  EXPECT_EQ(bytes, QByteArray("\x18"
                              "44\x1A"
                              "Eingang ?"));
}

}  // namespace
}  // namespace vistrand
