// The burst's count of the event records the service sent, read from the host
// event log the service writes.
#include "load/SentEventCount.h"

#include <gtest/gtest.h>

#include <QFile>

#include "host/HostEventLog.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand::test {
namespace {

using load::SentEventCount;

class SentEventCountTest : public ProgramFolderFixture {};

TEST_F(SentEventCountTest, CountsTheRecordsSentSinceItBeganInWholeLinesOnly) {
  const QString path = pathOf(QStringLiteral("HostEvents.log"));
  host::HostEventLog log(path);
  // The literal is cut into pieces because a hex escape takes in every hex digit that follows:
  // "\x1844" would be one character and not \x18 followed by 44.
  const QString record = QStringLiteral(
      "\x18"
      "44\x1a"
      "10322\x1a"
      "2027/01/02 20:00:00\x19");
  log.writeWorkstationEvent(QStringLiteral("1-0-9001"), record);  // before the count began
  SentEventCount sent(path);
  EXPECT_EQ(sent.Advance(), 0);
  log.writeWorkstationEvent(QStringLiteral("1-0-9001"), record);
  log.writeWorkstationEvent(QStringLiteral("1-1-9002"), record);
  // The text of this callback holds a tab and the word workstations, yet it is no record sent to a
  // workstation, so the count must stay at 2.
  log.write(host::HostEvent{{},
                            QStringLiteral("callback"),
                            QStringLiteral("CallbackTarsen"),
                            {{QStringLiteral("sData"), QStringLiteral("\tworkstations in a DVR's text")}},
                            {},
                            QStringLiteral("1-0-9001")});
  EXPECT_EQ(sent.Advance(), 2);
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    // Without its line end this record must not count yet; Advance has to come back to it once the
    // rest is there.
    file.write("01/02/2027 08:00:00 PM\tworkstations 1-2-9003: DVRSendEvent(sEvent=");  // still being written
  }
  EXPECT_EQ(sent.Advance(), 2);
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    // The line end completes the record begun above, and the running total goes from 2 to 3.
    file.write("^X44^Y)\r\n");
  }
  EXPECT_EQ(sent.Advance(), 3);
}

}  // namespace
}  // namespace vistrand::test
