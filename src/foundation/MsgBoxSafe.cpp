#include "foundation/MsgBoxSafe.h"

#include <QApplication>
#include <QMessageBox>

#include "foundation/Cursor.h"
#include "foundation/FailureTrap.h"
#include "foundation/LogSwitches.h"

namespace vistrand {

std::int16_t MsgBoxSafe(const QString& prompt, int buttons, const QString& title, const QString& text,
                        const QString& text2, const QString& /*helpFile*/, int /*helpContext*/) {
  return Trap(QStringLiteral(", MsgBoxSafe"), std::int16_t{0}, [&]() -> std::int16_t {
    if (Switches().blnUnattended) return 0;
    ShowNormalCursor();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
    const QString message = text.isEmpty() ? prompt : prompt + QStringLiteral("\r\n") + text2 + QStringLiteral(" (") + text + u')';
    const auto icon = (buttons & 0x70) == kMsgBoxCritical ? QMessageBox::Critical
                      : (buttons & 0x70) == kMsgBoxExclamation ? QMessageBox::Warning
                                                               : QMessageBox::Information;
    QMessageBox box(icon, title, message, QMessageBox::Ok);
    box.exec();
    return 1;  // vbOK
  });
}

}  // namespace vistrand
