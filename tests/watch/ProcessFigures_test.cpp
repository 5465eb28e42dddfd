/*
 * Compares the process's own figures before and after five files are opened, and checks the others
 * against plain limits.
 */
#include "watch/ProcessFigures.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDateTime>
#include <vector>

namespace vistrand {
namespace {

TEST(ProcessFiguresTest, TheOwnFiguresFollowTheProcess) {
  const ProcessFigures before = OwnProcessFigures();
  std::vector<int> descriptors;
  // The descriptors stay open until the second reading, or the difference of 5 would not show.
  for (int i = 0; i < 5; ++i) descriptors.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
  const ProcessFigures after = OwnProcessFigures();
  for (const int descriptor : descriptors) close(descriptor);
  EXPECT_EQ(after.openDescriptors - before.openDescriptors, 5);
  EXPECT_GE(after.maxDescriptors, after.openDescriptors);
  EXPECT_GT(after.residentBytes, 1e6);
  EXPECT_GT(after.virtualBytes, after.residentBytes);
  EXPECT_GE(after.cpuSeconds, before.cpuSeconds);
  // Started before now, and not long ago: this test program's own start.
  const double now = double(QDateTime::currentSecsSinceEpoch());
  // The current time is cut to whole seconds, so one second of slack is left.
  EXPECT_LE(after.startTimeSeconds, now + 1);
  EXPECT_GT(after.startTimeSeconds, now - 3600);
}

}  // namespace
}  // namespace vistrand
