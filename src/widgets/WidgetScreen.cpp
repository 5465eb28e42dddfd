/*
 * Shows the core's messages and busy cursor through Qt. A message style is one number holding
 * button and icon bits: ButtonsOf and IconOf each mask out their part, and AnswerOf turns the
 * pressed button back into the core's answer number. Without a fitting application object both
 * methods return without touching the screen.
 */
#include "widgets/WidgetScreen.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <array>
#include <utility>

#include "foundation/MsgBoxSafe.h"

namespace vistrand {
namespace {

constexpr std::array<std::pair<QMessageBox::StandardButton, std::int16_t>, 7> kAnswers = {{
    {QMessageBox::Ok, kMsgBoxAnswerOk},
    {QMessageBox::Cancel, kMsgBoxAnswerCancel},
    {QMessageBox::Abort, kMsgBoxAnswerAbort},
    {QMessageBox::Retry, kMsgBoxAnswerRetry},
    {QMessageBox::Ignore, kMsgBoxAnswerIgnore},
    {QMessageBox::Yes, kMsgBoxAnswerYes},
    {QMessageBox::No, kMsgBoxAnswerNo},
}};

QMessageBox::StandardButtons ButtonsOf(int style) {
  // The low four bits pick the buttons and bits 4 to 6 the icon: style 0x24 is looked up as 4 here
  // and as 0x20 in IconOf. An unknown value gives a plain Ok box.
  switch (style & 0x0f) {
    case kMsgBoxOkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case kMsgBoxAbortRetryIgnore:
      return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case kMsgBoxYesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case kMsgBoxYesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case kMsgBoxRetryCancel:
      return QMessageBox::Retry | QMessageBox::Cancel;
    default:
      return QMessageBox::Ok;
  }
}

QMessageBox::Icon IconOf(int style) {
  switch (style & 0x70) {
    case kMsgBoxCritical:
      return QMessageBox::Critical;
    case kMsgBoxQuestion:
      return QMessageBox::Question;
    case kMsgBoxExclamation:
      return QMessageBox::Warning;
    case kMsgBoxInformation:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

std::int16_t AnswerOf(QMessageBox::StandardButton pressed) {
  for (const auto& [button, answer] : kAnswers)
    if (button == pressed) return answer;
  return 0;
}

}  // namespace

std::int16_t WidgetScreen::ShowMessage(int style, const QString& title, const QString& message) {
  // QMessageBox is a widget and needs a QApplication, while the cursor below needs only a
  // QGuiApplication. The 0 is no button's answer, as in AnswerOf for a button outside the table.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
  QMessageBox box(IconOf(style), title, message, ButtonsOf(style));
  box.exec();
  return AnswerOf(box.standardButton(box.clickedButton()));
}

// Qt stacks override cursors. Emptying the stack first means that repeated busy calls leave one
// entry, and a single call with false brings the normal cursor back.
void WidgetScreen::SetOverrideCursor(bool busy) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  if (busy) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void InstallWidgetScreen() { InstallOperatorScreen(std::make_unique<WidgetScreen>()); }

}  // namespace vistrand
