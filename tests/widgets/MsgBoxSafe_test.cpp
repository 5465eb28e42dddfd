/*
 * Checks the message box wrapper in both modes. MsgBoxSafe blocks while its box is open, so a
 * BoxPresser must be set up before the call; its timer goes on running inside the box's own event
 * loop, notes what the box shows and presses a button, which lets the call return. Unattended, no
 * box appears and the answer is 0.
 */
#include "foundation/MsgBoxSafe.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "foundation/LogSwitches.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand {
namespace {

using MsgBoxSafeTest = test::ProgramFolderFixture;

// Presses one button of the first message box that appears and remembers what it showed.
class BoxPresser {
 public:
  explicit BoxPresser(QMessageBox::StandardButton press) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this, press] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Before the box opens there is no active modal widget; the next timeout, 5 ms later, looks
      // again.
      if (!box) return;
      ++shown;
      text = box->text();
      title = box->windowTitle();
      icon = box->icon();
      buttons = box->standardButtons();
      // Comes last, since the click closes the box. The button must be one the box offers, as
      // button() returns null for another.
      box->button(press)->click();
    });
    timer_.start();
  }
  int shown = 0;
  QString text, title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;

 private:
  QTimer timer_;
};

TEST_F(MsgBoxSafeTest, UnattendedShowsNothingAndAnswersZero) {
  Switches().blnUnattended = true;
  BoxPresser presser(QMessageBox::Ok);
  EXPECT_EQ(MsgBoxSafe(QStringLiteral("Connection failed"), kMsgBoxCritical, QStringLiteral("ERROR!"),
                       QStringLiteral("10.0.0.5"), QStringLiteral("Gate")),
            0);
  QCoreApplication::processEvents();
  EXPECT_EQ(presser.shown, 0);
}

TEST_F(MsgBoxSafeTest, AttendedShowsTheBoxAndAnswersTheButtonPressed) {
  struct Case {
    int style;
    QMessageBox::StandardButton press;
    std::int16_t answer;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
  };
  // A style joins a button set and an icon. kMsgBoxCritical alone gives the OK button, and
  // kMsgBoxOkOnly gives no icon.
  const Case cases[] = {
      {kMsgBoxOkOnly, QMessageBox::Ok, kMsgBoxAnswerOk, QMessageBox::NoIcon, QMessageBox::Ok},
      {kMsgBoxCritical, QMessageBox::Ok, kMsgBoxAnswerOk, QMessageBox::Critical, QMessageBox::Ok},
      {kMsgBoxOkCancel | kMsgBoxQuestion, QMessageBox::Cancel, kMsgBoxAnswerCancel, QMessageBox::Question,
       QMessageBox::Ok | QMessageBox::Cancel},
      {kMsgBoxAbortRetryIgnore | kMsgBoxExclamation, QMessageBox::Ignore, kMsgBoxAnswerIgnore,
       QMessageBox::Warning, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore},
      {kMsgBoxYesNoCancel, QMessageBox::Yes, kMsgBoxAnswerYes, QMessageBox::NoIcon,
       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
      {kMsgBoxYesNo | kMsgBoxInformation, QMessageBox::No, kMsgBoxAnswerNo, QMessageBox::Information,
       QMessageBox::Yes | QMessageBox::No},
      {kMsgBoxRetryCancel, QMessageBox::Retry, kMsgBoxAnswerRetry, QMessageBox::NoIcon,
       QMessageBox::Retry | QMessageBox::Cancel},
  };
  for (const auto& c : cases) {
    // A new presser for each case starts its count at 0; the former one's timer is gone with it.
    BoxPresser presser(c.press);
    EXPECT_EQ(MsgBoxSafe(QStringLiteral("Prompt"), c.style, QStringLiteral("Title")), c.answer) << c.style;
    EXPECT_EQ(presser.shown, 1) << c.style;
    EXPECT_EQ(presser.icon, c.icon) << c.style;
    EXPECT_EQ(presser.buttons, c.buttons) << c.style;
    EXPECT_EQ(presser.title, QStringLiteral("Title"));
  }
}

TEST_F(MsgBoxSafeTest, DetailTextsFollowThePrompt) {
  {
    // The block ends this presser before the second box opens, otherwise both timers would go
    // after that box.
    BoxPresser presser(QMessageBox::Ok);
    MsgBoxSafe(QStringLiteral("UNABLE TO FIND SERVER"), kMsgBoxCritical, QStringLiteral("ERROR!"),
               QStringLiteral("10.0.0.5"), QStringLiteral("Gate"));
    // The fifth argument comes first and the fourth follows in parentheses.
    EXPECT_EQ(presser.text, QStringLiteral("UNABLE TO FIND SERVER\r\nGate (10.0.0.5)"));
  }
  BoxPresser presser(QMessageBox::Ok);
  // With the fourth argument empty, the fifth is dropped too.
  MsgBoxSafe(QStringLiteral("Only the prompt"), kMsgBoxOkOnly, QString(), QString(),
             QStringLiteral("ignored"));
  EXPECT_EQ(presser.text, QStringLiteral("Only the prompt"));
}

}  // namespace
}  // namespace vistrand
