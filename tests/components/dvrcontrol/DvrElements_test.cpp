/*
 * Checks the reader for flat runs of <NAME>value</NAME> elements and the answers built from them.
 * ReadDvrElements() yields the elements in order, or nothing if the text departs from that form,
 * so its result is tested before use. The answer functions take the parsed request and copy chosen
 * elements into the reply.
 */
#include "components/dvrcontrol/DvrElements.h"

#include <gtest/gtest.h>

#include "components/dvrcontrol/DvrAnswers.h"

namespace vistrand {
namespace {

TEST(DvrElementsTest, ReadsFlatRunsInOrderWithValuesAsTheyStand) {
  const auto elements =
      ReadDvrElements(u"<RESPONSE>CONNECT</RESPONSE><VS></VS><MESSAGE>SIZE/POSITION CHANGED</MESSAGE>");
  ASSERT_TRUE(elements);
  // The empty <VS></VS> counts as an element with an empty value.
  ASSERT_EQ(elements->size(), 3);
  EXPECT_EQ((*elements)[0].name, "RESPONSE");
  EXPECT_EQ((*elements)[0].value, "CONNECT");
  EXPECT_EQ((*elements)[1].value, "");
  EXPECT_EQ((*elements)[2].value, "SIZE/POSITION CHANGED");
  EXPECT_EQ(DvrElementValue(*elements, u"MESSAGE"), "SIZE/POSITION CHANGED");
  EXPECT_TRUE(HasDvrElement(*elements, u"VS"));
  // Names are matched with their case.
  EXPECT_FALSE(HasDvrElement(*elements, u"vs"));
}

TEST(DvrElementsTest, RefusesAnythingButAFlatRun) {
  // Covers empty and plain text, a wrong or unfinished closing tag, text around an element, an
  // empty name, a '<' in a value, a space in a name or between elements, and nesting.
  for (const char* text : {"", "plain words", "<A>1</B>", "<A>1</A>x", "x<A>1</A>", "<A>1", "<A>1</A",
                           "<>1</>", "<A>1<2</A>", "<A B>1</A B>", "<A>1</A> <B>2</B>", "<A><B>1</B></A>"}) {
    EXPECT_FALSE(ReadDvrElements(QString::fromUtf8(text))) << text;
  }
}

TEST(DvrElementsTest, AnswersEchoTheNamedElementsBeforeTheMessage) {
  const auto request = ReadDvrElements(
      u"<REQUEST>EndLiveStream</REQUEST><VIEW>DVR1-VIEW-0</VIEW><VS>DVR1</VS><CHANNEL>4</CHANNEL>");
  ASSERT_TRUE(request);
  // The request's value returns in upper case as the response: EndLiveStream becomes
  // ENDLIVESTREAM.
  EXPECT_EQ(NoLinkAnswer(*request),
            "<RESPONSE>ENDLIVESTREAM</RESPONSE><VIEW>DVR1-VIEW-0</VIEW><VS>DVR1</VS><CHANNEL>4</CHANNEL>"
            "<MESSAGE>LIVE STREAM ENDED</MESSAGE>");
  // An element that the request lacks is left out, not written empty.
  EXPECT_EQ(DvrAnswerText(*request, {u"PORT", u"VS"}, QStringLiteral("X")),
            "<RESPONSE>ENDLIVESTREAM</RESPONSE><VS>DVR1</VS><MESSAGE>X</MESSAGE>");
}

}  // namespace
}  // namespace vistrand
