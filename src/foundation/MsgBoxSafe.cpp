#include "foundation/MsgBoxSafe.h"

#include <QApplication>
#include <QMessageBox>
#include <array>
#include <utility>

#include "foundation/Cursor.h"
#include "foundation/FailureTrap.h"
#include "foundation/LogSwitches.h"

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

std::int16_t MsgBoxSafe(const QString& prompt, int buttons, const QString& title, const QString& text,
                        const QString& text2, const QString& /*helpFile*/, int /*helpContext*/) {
  return Trap(QStringLiteral(", MsgBoxSafe"), std::int16_t{0}, [&]() -> std::int16_t {
    if (Switches().blnUnattended) return 0;
    ShowNormalCursor();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
    const QString message =
        text.isEmpty() ? prompt
                       : prompt + QStringLiteral("\r\n") + text2 + QStringLiteral(" (") + text + u')';
    QMessageBox box(IconOf(buttons), title, message, ButtonsOf(buttons));
    box.exec();
    return AnswerOf(box.standardButton(box.clickedButton()));
  });
}

}  // namespace vistrand
