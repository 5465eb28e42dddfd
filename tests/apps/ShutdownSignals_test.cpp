#include "host/ShutdownSignals.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <csignal>

namespace vistrand::host {
namespace {

TEST(ShutdownSignalsTest, TermAndIntArriveOnTheEventLoopInOrder) {
  ShutdownSignals watcher;
  ASSERT_TRUE(watcher.installed());
  QSignalSpy received(&watcher, &ShutdownSignals::received);
  std::raise(SIGTERM);
  std::raise(SIGINT);
  EXPECT_TRUE(received.isEmpty());  // nothing runs inside the handler
  for (int i = 0; i < 100 && received.size() < 2; ++i) received.wait(50);
  ASSERT_EQ(received.size(), 2);
  EXPECT_EQ(received.at(0).at(0).toInt(), SIGTERM);
  EXPECT_EQ(received.at(1).at(0).toInt(), SIGINT);
}

TEST(ShutdownSignalsTest, OnlyOneWatcherAtATime) {
  ShutdownSignals first;
  ShutdownSignals second;
  EXPECT_TRUE(first.installed());
  EXPECT_FALSE(second.installed());
}

}  // namespace
}  // namespace vistrand::host
