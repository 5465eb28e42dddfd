#include <gtest/gtest.h>

#include "foundation/FailureTrap.h"
#include "hostdb/PostgresBackend.h"
#include "support/ReservedPort.h"

namespace vistrand {
namespace {

// libpq's messages run over several lines; a log entry quoting one must stay one line.
TEST(PostgresMessagesTest, AFailedConnectionIsDescribedOnOneLine) {
  const test::ReservedPort refusing;
  ASSERT_NE(refusing.port(), 0);
  try {
    PostgresBackend backend(
        QStringLiteral("host=127.0.0.1 port=%1 dbname=none user=none").arg(refusing.port()), QString(),
        CallLimits{});
    FAIL() << "a connection to a port nobody listens on succeeded";
  } catch (const Failure& failure) {
    EXPECT_FALSE(failure.description().isEmpty());
    EXPECT_FALSE(failure.description().contains(u'\n')) << failure.description().toStdString();
    EXPECT_FALSE(failure.description().contains(u'\t')) << failure.description().toStdString();
  }
}

}  // namespace
}  // namespace vistrand
