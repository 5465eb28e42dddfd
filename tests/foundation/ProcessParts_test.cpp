/*
 * Checks how parts made on demand belong to the ProcessParts object in place at the time.
 * ProcessPart makes or finds a part in the current object, and the clocks and the operator screen
 * are held the same way. When a nested object ends, the one before it is current again with its
 * own parts untouched. Parts end in the reverse order of their making, which the two parts below
 * write into a shared list.
 */
#include "foundation/ProcessParts.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/OperatorScreen.h"

namespace vistrand {
namespace {

// Parts that write down when they end, and what they still find then.
QStringList& Ended() {
  static QStringList ended;  // the test's own record, not process state
  return ended;
}
struct FirstPart {
  ~FirstPart() { Ended() << QStringLiteral("first"); }
};
struct SecondPart {
  SecondPart() { ProcessPart<FirstPart>(); }  // needs the first: made before it, so it ends after it
  ~SecondPart() {
    // FindProcessPart only looks, so asking from a destructor shows whether the first part is
    // still there.
    Ended() << (FindProcessPart<FirstPart>() ? QStringLiteral("second, first still there")
                                             : QStringLiteral("second, first gone"));
  }
};
struct CountedPart {
  int value = 0;
};

class SilentScreen : public OperatorScreen {
 public:
  std::int16_t ShowMessage(int, const QString&, const QString&) override { return 0; }
  void SetOverrideCursor(bool) override {}
};

TEST(ProcessPartsTest, TwoProcessObjectsInARowShareNothing) {
  const QDateTime fixed(QDate(2027, 1, 2), QTime(9, 30));
  {
    ProcessParts first;
    ProcessPart<CountedPart>().value = 7;
    SetLocalClock([fixed] { return fixed; });
    SetMonotonicClock([] { return qint64{42}; });
    InstallOperatorScreen(std::make_unique<SilentScreen>());
    ASSERT_EQ(CurrentLocalTime(), fixed);
    ASSERT_EQ(MonotonicMilliseconds(), 42);
  }
  // Made only after the first object has ended, so a value, clock or screen still found here would
  // have outlived its process.
  ProcessParts second;
  EXPECT_EQ(ProcessPart<CountedPart>().value, 0);
  EXPECT_NE(CurrentLocalTime(), fixed);
  EXPECT_NE(MonotonicMilliseconds(), 42);
  EXPECT_EQ(InstalledOperatorScreen(), nullptr);
}

TEST(ProcessPartsTest, OneBuiltMeanwhileStandsInUntilItEnds) {
  // Needs a ProcessParts in place before the test starts, since the pointer is used unchecked.
  ProcessParts& outer = *ProcessParts::Current();
  ProcessPart<CountedPart>().value = 1;
  {
    ProcessParts inner;
    EXPECT_EQ(ProcessParts::Current(), &inner);
    EXPECT_EQ(ProcessPart<CountedPart>().value, 0);
    ProcessPart<CountedPart>().value = 2;
  }
  EXPECT_EQ(ProcessParts::Current(), &outer);
  EXPECT_EQ(ProcessPart<CountedPart>().value, 1);
}

TEST(ProcessPartsTest, PartsEndInTheReverseOrderTheyWereMade) {
  Ended().clear();
  {
    ProcessParts process;
    // Only the second part is asked for; its constructor brings in the first.
    process.Get<SecondPart>();
  }
  EXPECT_EQ(Ended(), (QStringList{QStringLiteral("second, first still there"), QStringLiteral("first")}));
}

TEST(ProcessPartsTest, WorkerThreadsFindOnePartWhileItIsMade) {
  std::vector<CountedPart*> found(8, nullptr);
  std::vector<std::thread> threads;
  // Each thread writes to its own slot, and the vector keeps its size, so the captured references
  // stay valid until the joins.
  for (auto& slot : found) threads.emplace_back([&slot] { slot = &ProcessPart<CountedPart>(); });
  for (auto& thread : threads) thread.join();
  for (CountedPart* part : found) EXPECT_EQ(part, &ProcessPart<CountedPart>());
}

}  // namespace
}  // namespace vistrand
