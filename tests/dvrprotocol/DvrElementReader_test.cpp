/*
 * Checks the reader that turns a flat run of "<NAME>value</NAME>" into an ordered list of
 * elements, together with the writer and the lookups that work on that list. A text is read
 * completely or refused as a whole; no partial list comes back. How strict the reader is about
 * names depends on the DvrElementNames argument, so the main table gives two expected results for
 * each text.
 */
#include "dvrprotocol/DvrElementReader.h"

#include <gtest/gtest.h>

#include <optional>

#include "dvrprotocol/DvrElementWriter.h"

namespace vistrand {
namespace {

// The elements as "name=value|name=value", or "refused".
QString Shown(const std::optional<DvrElements>& elements) {
  // A refusal gets a word of its own, so it cannot be mistaken for an empty list, which would be
  // shown as an empty string.
  if (!elements) return QStringLiteral("refused");
  QStringList shown;
  for (const auto& element : *elements) shown << element.name + u'=' + element.value;
  return shown.join(u'|');
}

TEST(DvrElementReaderTest, ReadsFlatRunsAndTakesTheNamesEachCallerAllows) {
  const struct {
    const char* text;
    const char* plain;  // names of letters, digits and underscores (the control, the simulator)
    const char* any;    // any name without "<" that does not begin with "/" (the window's parser)
  } cases[] = {
      {"<RESPONSE>CONNECT</RESPONSE><VS></VS><MESSAGE>SIZE/POSITION CHANGED</MESSAGE>",
       "RESPONSE=CONNECT|VS=|MESSAGE=SIZE/POSITION CHANGED",
       "RESPONSE=CONNECT|VS=|MESSAGE=SIZE/POSITION CHANGED"},
      {"<vs_1>a>b</vs_1>", "vs_1=a>b", "vs_1=a>b"},
      {"<>1</>", "refused", "=1"},
      {"<A B>1</A B>", "refused", "A B=1"},
      {"<A-B>1</A-B><c.d>2</c.d>", "refused", "A-B=1|c.d=2"},
      {"</A>1</A>", "refused", "refused"},
      {"<A<B>1</A<B>", "refused", "refused"},
      {"", "refused", "refused"},
      {"plain words", "refused", "refused"},
      {"<A>1</B>", "refused", "refused"},
      {"<A>1</a>", "refused", "refused"},
      {"<A>1</A>x", "refused", "refused"},
      {"x<A>1</A>", "refused", "refused"},
      {"<A>1", "refused", "refused"},
      {"<A>1</A", "refused", "refused"},
      {"<A", "refused", "refused"},
      {"<A>1<2</A>", "refused", "refused"},
      {"<A>1</A> <B>2</B>", "refused", "refused"},
      {"<A><B>1</B></A>", "refused", "refused"},
      {"<A>1</A>\r\n", "refused", "refused"},  // blanks around a text are the caller's to take off
  };
  // Each text is read twice, first with the default rule for names and then with Any. The columns
  // differ only where a name is empty or holds a blank, hyphen or dot; broken structure is refused
  // under both.
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(Shown(ReadDvrElements(text)), QString::fromUtf8(c.plain)) << c.text;
    EXPECT_EQ(Shown(ReadDvrElements(text, DvrElementNames::Any)), QString::fromUtf8(c.any)) << c.text;
  }
}

TEST(DvrElementReaderTest, WhatIsReadIsWrittenBackAsItWas) {
  for (const char* text : {"<REQUEST>Connect</REQUEST><VS>DVR 1</VS><PASSWORD>p>w</PASSWORD>",
                           "<EVENT>EventPolling</EVENT><TYPE></TYPE><STATUS>Set</STATUS>", "<>x</>"}) {
    // Any is needed for the last text, whose empty name the default rule refuses.
    const auto elements = ReadDvrElements(QString::fromUtf8(text), DvrElementNames::Any);
    ASSERT_TRUE(elements) << text;
    EXPECT_EQ(DvrElementsText(*elements), QString::fromUtf8(text));
  }
  EXPECT_EQ(DvrElementText(u"VS", u""), "<VS></VS>");
}

TEST(DvrElementReaderTest, FindsTheFirstElementOfANameInExactCase) {
  // Two elements share the name VS, and a third differs from it only in case. The lookup must
  // return "first", not "second", and "Vs" must match none of them.
  const DvrElements elements{{"VS", "first"}, {"vs", "lower"}, {"VS", "second"}};
  EXPECT_EQ(DvrElementValue(elements, u"VS"), "first");
  EXPECT_EQ(DvrElementValue(elements, u"vs"), "lower");
  EXPECT_EQ(DvrElementValue(elements, u"Vs"), "");
  EXPECT_TRUE(HasDvrElement(elements, u"vs"));
  EXPECT_FALSE(HasDvrElement(elements, u"Vs"));
}

}  // namespace
}  // namespace vistrand
