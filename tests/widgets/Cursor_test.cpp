/*
 * Checks the busy and normal cursor calls in attended and unattended mode, reading the result from
 * the application's override cursor.
 */
#include "foundation/Cursor.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

#include "foundation/LogSwitches.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand {
namespace {

class CursorTest : public test::ProgramFolderFixture {
 protected:
  // Override cursors form a stack shared by the whole application, so whatever a test leaves on it
  // is taken off here.
  void TearDown() override {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    ProgramFolderFixture::TearDown();
  }
  static bool busy() {
    return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
  }
};

TEST_F(CursorTest, BusyThenNormal) {
  ShowBusyCursor();
  EXPECT_TRUE(busy());
  ShowBusyCursor();
  // One call ends the busy state although it was asked for twice.
  ShowNormalCursor();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // back to the default arrow
}

TEST_F(CursorTest, UnattendedLeavesTheCursorAlone) {
  Switches().blnUnattended = true;
  ShowBusyCursor();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // Set directly in Qt, so that ShowNormalCursor has a cursor it must leave in place.
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  ShowNormalCursor();
  EXPECT_TRUE(busy());
}

TEST_F(CursorTest, PendingEventsAreProcessedEitherWay) {
  for (const bool unattended : {false, true}) {
    Switches().blnUnattended = unattended;
    int fired = 0;
    // A zero timer fires only when events are processed, and the test itself runs no event loop.
    QTimer::singleShot(0, [&] { ++fired; });
    ShowBusyCursor();
    QTimer::singleShot(0, [&] { ++fired; });
    ShowNormalCursor();
    EXPECT_EQ(fired, 2) << unattended;
  }
}

}  // namespace
}  // namespace vistrand
