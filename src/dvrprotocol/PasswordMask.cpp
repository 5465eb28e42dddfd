#include "dvrprotocol/PasswordMask.h"

namespace vistrand {

QString MaskPassword(QString text, const QString& password) {
  if (password.isEmpty()) return text;
  return text.replace(password, kPasswordMask);
}

QString MaskPasswordElements(QString text) {
  static const QString open = QStringLiteral("<PASSWORD>");
  static const QString close = QStringLiteral("</PASSWORD>");
  // Most texts hold no element at all: one scan for "<" instead of a search without case for each.
  qsizetype from = text.indexOf(u'<');
  if (from < 0) return text;
  while (true) {
    const qsizetype start = text.indexOf(open, from, Qt::CaseInsensitive);
    if (start < 0) break;
    const qsizetype valueStart = start + open.size();
    qsizetype stop = text.indexOf(close, valueStart, Qt::CaseInsensitive);
    if (stop < 0) stop = text.size();
    text.replace(valueStart, stop - valueStart, kPasswordMask);
    from = valueStart + kPasswordMask.size();
  }
  return text;
}

}  // namespace vistrand
