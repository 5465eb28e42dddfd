/*
 * Checks the answers built from a parsed request: the request name returns in capitals as
 * RESPONSE, the chosen elements are copied, and MESSAGE closes the run.
 */
#include "dvrprotocol/DvrAnswers.h"

#include <gtest/gtest.h>

#include "dvrprotocol/DvrElementReader.h"
#include "dvrprotocol/DvrElementWriter.h"

namespace vistrand {
namespace {

TEST(DvrAnswersTest, AnswersEchoTheNamedElementsBeforeTheMessage) {
  const auto request = ReadDvrElements(
      u"<REQUEST>EndLiveStream</REQUEST><VIEW>DVR1-VIEW-0</VIEW><VS>DVR1</VS><CHANNEL>4</CHANNEL>");
  // The request is dereferenced below, so a failed read must end the test here.
  ASSERT_TRUE(request);
  EXPECT_EQ(DvrElementsText(NoLinkAnswer(*request)),
            "<RESPONSE>ENDLIVESTREAM</RESPONSE><VIEW>DVR1-VIEW-0</VIEW><VS>DVR1</VS><CHANNEL>4</CHANNEL>"
            "<MESSAGE>LIVE STREAM ENDED</MESSAGE>");
  // An element that the request lacks is left out, not written empty.
  EXPECT_EQ(DvrAnswerText(*request, {u"PORT", u"VS"}, QStringLiteral("X")),
            "<RESPONSE>ENDLIVESTREAM</RESPONSE><VS>DVR1</VS><MESSAGE>X</MESSAGE>");
}

}  // namespace
}  // namespace vistrand
