/*
 * Checks how received bytes are cut into lines: an unfinished line waits for the next read, and a
 * line over the cap stops the buffer until clear.
 */
#include "dvrprotocol/DvrLineBuffer.h"

#include <gtest/gtest.h>

namespace vistrand {
namespace {

TEST(DvrLineBufferTest, GivesCompleteLinesAcrossReads) {
  DvrLineBuffer buffer(64);
  // The carriage return and the empty line are dropped, while "<B>" is kept and completed by the
  // next take.
  EXPECT_EQ(buffer.take("<A>1</A>\r\n\n<B>"), QStringList{"<A>1</A>"});
  EXPECT_EQ(buffer.take("2</B>\n<C>caf\xc3\xa9</C>\n"),
            (QStringList{"<B>2</B>", QString::fromUtf8("<C>café</C>")}));
  EXPECT_FALSE(buffer.overflowed());
}

TEST(DvrLineBufferTest, OverflowsOnALineBeyondTheCapFinishedOrNot) {
  // Eleven bytes exceed the cap of ten, with or without a line end.
  for (const QByteArray& bytes :
       {QByteArray("ok\n") + QByteArray(11, 'x') + '\n', QByteArray("ok\n") + QByteArray(11, 'x')}) {
    DvrLineBuffer buffer(10);
    EXPECT_EQ(buffer.take(bytes), QStringList{"ok"});
    EXPECT_TRUE(buffer.overflowed());
    EXPECT_TRUE(buffer.take("more\n").isEmpty()) << "nothing after an overflow";
    buffer.clear();
    EXPECT_EQ(buffer.take(QByteArray(10, 'y') + '\n'), QStringList{QString(10, u'y')})
        << "the cap itself fits";
  }
}

}  // namespace
}  // namespace vistrand
