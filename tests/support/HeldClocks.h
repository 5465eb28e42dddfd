#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <cstdint>

#include "foundation/Clock.h"

namespace vistrand::test {

// A test whose local and monotonic clocks stand where it sets them: a minute
// before a local midnight, and a monotonic time well past zero.
class HeldClocks : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLocalClock([this] { return wallClock; });
    SetMonotonicClock([this] { return monotonicMs; });
  }
  void TearDown() override {
    SetLocalClock({});
    SetMonotonicClock({});
  }
  QDateTime wallClock{QDate(2026, 3, 4), QTime(23, 59, 0)};
  std::int64_t monotonicMs = 1'000'000;
};

}  // namespace vistrand::test
