#include "foundation/ControlCharacters.h"

#include <gtest/gtest.h>

namespace vistrand {
namespace {

TEST(ControlCharactersTest, CaretFormOfEveryControlCharacter) {
  struct Case {
    QString text;
    const char* shown;
  };
  const Case cases[] = {
      {QStringLiteral("plain text, even ^ and M-"), "plain text, even ^ and M-"},
      {QStringLiteral("a\r\nb"), "a^M^Jb"},
      {QString(QChar(0)) + QStringLiteral("nul"), "^@nul"},
      {QStringLiteral("\t\x18\x19\x1a\x1b\x1f"), "^I^X^Y^Z^[^_"},
      {QStringLiteral("del\x7f"), "del^?"},
      {QStringLiteral("\u0080\u0085\u009f"), "M-^@M-^EM-^_"},
      {QStringLiteral("S\u00fcd \u00a0\u20ac"),
       "S\xc3\xbc"
       "d \xc2\xa0\xe2\x82\xac"},
  };
  for (const auto& c : cases) EXPECT_EQ(CaretEscaped(c.text), QString::fromUtf8(c.shown)) << c.shown;
}

TEST(ControlCharactersTest, ControlCharactersOtherThanTabAreFound) {
  struct Case {
    QString text;
    bool holds;
  };
  const Case cases[] = {
      {QStringLiteral("Reception"), false},
      {QStringLiteral("two\twords"), false},
      {QStringLiteral("Lobby\r\n"), true},
      {QStringLiteral("cut\x18here"), true},
      {QString(QChar(0)), true},
      {QStringLiteral("del\x7f"), true},
      {QStringLiteral("S\u00fcd \u0085"), false},  // the controls above 127 reach no framing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HoldsControlCharacter(c.text), c.holds) << c.text.toStdString();
    // A record's field is checked as it arrived, in Latin-1 bytes, with the same answer.
    EXPECT_EQ(HoldsControlCharacter(QByteArrayView(c.text.toLatin1())), c.holds) << c.text.toStdString();
  }
}

TEST(ControlCharactersTest, ShortSampleKeepsAPrefixAndSaysHowLongTheTextWas) {
  EXPECT_EQ(ShortSample(QStringLiteral("short")), QStringLiteral("short"));
  EXPECT_EQ(ShortSample(QString(100000, u'a'), 8), QStringLiteral("aaaaaaaa... (100000 characters)"));
}

}  // namespace
}  // namespace vistrand
