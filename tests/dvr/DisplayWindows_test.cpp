/*
 * Checks the window table's look-up by ID against a plain scan of the same table. Each case is a
 * script of steps; Apply turns a step into one call on the table, and after it the test compares
 * the found slots for six IDs and the count of windows with what the scan gives. The table
 * outlives a single test, so TearDown empties it before the next one starts. A separate test
 * covers an index that the table refuses.
 */
#include "dvr/DisplayWindows.h"

#include <gtest/gtest.h>

#include <vector>

#include "dvr/frmDisplayTemplate.h"
#include "foundation/FailureTrap.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand::test {
namespace {

// One change to the window table, as the server objects and the windows make them.
struct Step {
  enum Kind { Put, Remove, Rename, Share, Clear };
  // The defaults let a case write just what its kind uses: Clear needs no slot and Remove needs no
  // ID.
  Step(Kind k, std::int32_t i = 0, QString withId = {}, std::int32_t fromSlot = 0)
      : kind(k), index(i), id(std::move(withId)), from(fromSlot) {}
  Kind kind;
  std::int32_t index;
  QString id;         // Put, Rename: the window's ID
  std::int32_t from;  // Share: the slot whose window goes at index too
};

struct LookUpCase {
  const char* name;
  std::vector<Step> steps;
};

// GoogleTest finds this by argument-dependent look-up and prints the case's name instead of the
// bytes of the object.
void PrintTo(const LookUpCase& lookUp, std::ostream* out) { *out << lookUp.name; }

// What a look through every window finds: each slot whose window has the ID, lowest first.
std::vector<std::int32_t> LookThroughEveryWindow(const QString& id) {
  std::vector<std::int32_t> found;
  const auto& windows = frmMain();
  // Slots without a window hold a null pointer, so each is tested before its ID is read.
  for (std::size_t i = 0; i < windows.size(); ++i)
    if (windows[i] && windows[i]->ID == id) found.push_back(static_cast<std::int32_t>(i));
  return found;
}

class DisplayWindowsTest : public ProgramFolderFixture, public ::testing::WithParamInterface<LookUpCase> {
 protected:
  void TearDown() override {
    ClearDisplayWindows();
    ProgramFolderFixture::TearDown();
  }

  static void Apply(const Step& step) {
    switch (step.kind) {
      case Step::Put: {
        auto window = frmDisplayTemplate::Create();
        // The ID is set before the window enters the table, so SetDisplayWindow has to pick it up
        // from the window. Rename covers the other order, an ID given to a slot already in use.
        window->ID = step.id;
        SetDisplayWindow(step.index, window);
        break;
      }
      case Step::Remove:
        SetDisplayWindow(step.index, nullptr);
        break;
      case Step::Rename:
        SetDisplayWindowID(step.index, step.id);
        break;
      case Step::Share:
        // Both slots now hold one and the same window, so its ID must be found twice. Removing
        // slot 0 must leave the entry for slot 8.
        SetDisplayWindow(step.index, DisplayWindowAt(step.from));
        break;
      case Step::Clear:
        ClearDisplayWindows();
        break;
    }
  }
};

const QString kA = QStringLiteral("1-0-900");
const QString kB = QStringLiteral("1-1-901");
const QString kC = QStringLiteral("2-0-900");

TEST_P(DisplayWindowsTest, FindsWhatALookThroughEveryWindowFinds) {
  // The fourth and fifth IDs are near misses of kA, one character short and one blank too long, so
  // a look-up by prefix or trimmed text would fail here.
  const std::vector<QString> asked{kA,       kB, kC, QStringLiteral("1-0-90"), QStringLiteral("1-0-900 "),
                                   QString()};
  std::size_t stepNumber = 0;
  for (const Step& step : GetParam().steps) {
    Apply(step);
    ++stepNumber;
    // After every step, not only the last: the index must never lag the table.
    for (const QString& id : asked)
      EXPECT_EQ(DisplayWindowsWithID(id), LookThroughEveryWindow(id))
          << "step " << stepNumber << ", ID \"" << id.toStdString() << '"';
    std::size_t occupied = 0;
    // Filled slots are counted, not distinct windows: one window in two slots counts as two.
    for (const auto& window : frmMain()) occupied += window ? 1 : 0;
    EXPECT_EQ(DisplayWindowCount(), occupied) << "step " << stepNumber;
  }
}

// With kA put in slots 6, 2 and 9, the answer goes from {6} to {2, 6} to {2, 6, 9}, and to {2, 9}
// once 6 is removed. Removing slot 40 or -1 must change nothing and raise no failure. The lambda
// puts the case names into the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, DisplayWindowsTest,
    ::testing::Values(
        LookUpCase{"Added", {{Step::Put, 0, kA}, {Step::Put, 5, kB}, {Step::Put, 2, kC}}},
        LookUpCase{"Removed", {{Step::Put, 0, kA}, {Step::Put, 1, kB}, {Step::Remove, 0}, {Step::Remove, 1}}},
        LookUpCase{"RemovedTwiceAndBeyondTheTable",
                   {{Step::Put, 1, kA},
                    {Step::Remove, 1},
                    {Step::Remove, 1},
                    {Step::Remove, 40},
                    {Step::Remove, -1}}},
        LookUpCase{"ReplacedByAnotherID", {{Step::Put, 3, kA}, {Step::Put, 3, kB}}},
        LookUpCase{"ReplacedBySameID", {{Step::Put, 3, kA}, {Step::Put, 3, kA}, {Step::Remove, 3}}},
        LookUpCase{"IDReusedAfterItsWindowWent",
                   {{Step::Put, 4, kA}, {Step::Remove, 4}, {Step::Put, 7, kA}, {Step::Put, 4, kB}}},
        LookUpCase{"TwoWindowsWithOneIDFoundLowestFirst",
                   {{Step::Put, 6, kA}, {Step::Put, 2, kA}, {Step::Put, 9, kA}, {Step::Remove, 6}}},
        LookUpCase{"NamedInItsSlot",
                   {{Step::Put, 1, QString()},
                    {Step::Rename, 1, kA},
                    {Step::Rename, 1, kB},
                    {Step::Rename, 2, kC},
                    {Step::Put, 0, kB},
                    {Step::Rename, 0, kA}}},
        LookUpCase{
            "OneWindowInTwoSlots",
            {{Step::Put, 0, kA}, {Step::Share, 8, QString(), 0}, {Step::Remove, 0}, {Step::Remove, 8}}},
        LookUpCase{
            "ClearedAndFilledAgain",
            {{Step::Put, 0, kA}, {Step::Put, 3, kA}, {Step::Clear}, {Step::Put, 3, kB}, {Step::Put, 1, kA}}}),
    [](const ::testing::TestParamInfo<LookUpCase>& info) { return std::string(info.param.name); });

TEST_F(DisplayWindowsTest, AnIndexOutsideTheTableIsRefusedAndTheTableStaysWhole) {
  SetDisplayWindow(2, frmDisplayTemplate::Create());
  SetDisplayWindowID(2, kA);
  // Slot 2 makes the table three entries long. The bad index must be refused before the table
  // grows towards it, or the size check below would fail.
  const auto refused = CatchFailure([] { SetDisplayWindow(40000, frmDisplayTemplate::Create()); });
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->description, QStringLiteral("Subscript out of range"));
  EXPECT_EQ(frmMain().size(), 3u);
  EXPECT_EQ(DisplayWindowsWithID(kA), std::vector<std::int32_t>{2});
  EXPECT_EQ(DisplayWindowCount(), 1u);
}

}  // namespace
}  // namespace vistrand::test
