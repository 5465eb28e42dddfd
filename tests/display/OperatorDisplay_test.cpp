/*
 * Clicks and triggers two controls of a laid-out operator window and checks what they cause. The
 * administration button must reach the administration object only once one is set, while the
 * console menu item must leave both the log and the requests untouched.
 */
#include "display/OperatorDisplay.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>

#include "display/OperatorWindowFixture.h"

namespace vistrand {
namespace {

using test::OperatorWindowFixture;
using OperatorDisplayTest = OperatorWindowFixture;

class RecordingAdministration : public AdministrationObject {
 public:
  void Callback(const QString& sSource, std::int32_t lID, const QString& sCommand) override {
    // Joins the three arguments with bars, so one string compares a whole call, for example
    // UNITDESK|0|SHOW.
    calls << QStringLiteral("%1|%2|%3").arg(sSource).arg(lID).arg(sCommand);
  }
  QStringList calls;
};

TEST_F(OperatorDisplayTest, AdministrationButtonShowsTheAdministrationWhenOneIsSet) {
  Click(form().cmdAdmForm);  // none set: nothing happens
  EXPECT_TRUE(mainLogLines().filter("cmdAdmForm_Click").isEmpty());
  auto administration = std::make_shared<RecordingAdministration>();
  ui().oAdministration = administration;
  Click(form().cmdAdmForm);
  EXPECT_EQ(administration->calls, QStringList{"UNITDESK|0|SHOW"});
  EXPECT_EQ(form().cmdAdmForm->text(), "Orvinta Administration");
}

TEST_F(OperatorDisplayTest, ConsoleMenuItemHasNoEffect) {
  const QStringList before = mainLogLines();
  form().mnuConsole->trigger();
  EXPECT_EQ(mainLogLines(), before);
  // Nothing took the requests before, so this also covers those of the first layout in SetUp.
  EXPECT_TRUE(TakeRequests().isEmpty());
}

}  // namespace
}  // namespace vistrand
