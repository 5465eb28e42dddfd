#include "host/ShutdownSignals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSignalSpy>
#include <csignal>

namespace vistrand::host {
namespace {

TEST(ShutdownSignalsTest, TermIntAndHupArriveOnTheEventLoopInOrder) {
  ShutdownSignals watcher;
  ASSERT_TRUE(watcher.installed());
  QSignalSpy received(&watcher, &ShutdownSignals::received);
  std::raise(SIGTERM);
  std::raise(SIGINT);
  std::raise(SIGHUP);               // without a handler of its own, the process would end here
  EXPECT_TRUE(received.isEmpty());  // nothing runs inside the handler
  for (int i = 0; i < 100 && received.size() < 3; ++i) received.wait(50);
  ASSERT_EQ(received.size(), 3);
  EXPECT_EQ(received.at(0).at(0).toInt(), SIGTERM);
  EXPECT_EQ(received.at(1).at(0).toInt(), SIGINT);
  EXPECT_EQ(received.at(2).at(0).toInt(), SIGHUP);
}

TEST(ShutdownSignalsTest, OnlyOneWatcherAtATime) {
  ShutdownSignals first;
  ShutdownSignals second;
  EXPECT_TRUE(first.installed());
  EXPECT_FALSE(second.installed());
}

// The backstop must end a process whose event loop never runs again: a child
// that arms it and then blocks, the way a stuck closing would.
TEST(ShutdownSignalsTest, TheBackstopEndsAProcessWhoseLoopIsStuck) {
  const struct {
    const char* what;
    int backstopSeconds;
    bool signalAgain;
  } cases[] = {{"the backstop runs out", 1, false},
               {"a further SIGTERM shortens it to a second", 3600, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ShutdownSignals watcher;
      if (!watcher.installed()) ::_exit(7);
      watcher.armBackstop(c.backstopSeconds);
      if (c.signalAgain) std::raise(SIGTERM);
      for (;;) ::pause();  // no event loop: nothing but the handlers can end this
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
  }
}

TEST(ShutdownSignalsTest, AWatcherThatGoesTakesItsBackstopWithIt) {
  {
    ShutdownSignals watcher;
    ASSERT_TRUE(watcher.installed());
    watcher.armBackstop(1);
  }
  EXPECT_EQ(::alarm(0), 0u) << "no backstop left behind";
  ShutdownSignals again;
  EXPECT_TRUE(again.installed());
}

}  // namespace
}  // namespace vistrand::host
