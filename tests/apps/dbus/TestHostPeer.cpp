/*
 * Stands in for a host on the bus: the slots write their call as text through record, and those
 * with a result answer from their arguments alone.
 */
#include "dbus/TestHostPeer.h"

namespace vistrand::test {

void TestHostPeer::record(const QString& call) {
  // Stored before the signal, so a directly connected slot already finds the call in the list.
  calls << call;
  emit called(call);
}

void TestHostPeer::IDVR_Callback(short eventType, short eventId, const QString& text, short separatorCode) {
  record(QStringLiteral("IDVR_Callback(%1, %2, %3, %4)")
             .arg(eventType)
             .arg(eventId)
             .arg(text)
             .arg(separatorCode));
}

QString TestHostPeer::GetResourceString(int id) {
  record(QStringLiteral("GetResourceString(%1)").arg(id));
  return QStringLiteral("text %1").arg(id);
}

QString TestHostPeer::GRS(int id, const QString& text, const QStringList& furtherTexts) {
  record(QStringLiteral("GRS(%1, %2, %3)").arg(id).arg(text, furtherTexts.join(u'|')));
  return QStringLiteral("text %1 for %2").arg(id).arg(text);
}

void TestHostPeer::CallbackTarsen(int lID, const QString& sData, const QString& sData2) {
  record(QStringLiteral("CallbackTarsen(%1, %2, %3)").arg(lID).arg(sData, sData2));
}

QString TestHostPeer::Decrypt(const QString& text) {
  record(QStringLiteral("Decrypt(%1)").arg(text));
  // "enc:abc" gives "abc"; text without the prefix gives a null string, not an error.
  return text.startsWith(QStringLiteral("enc:")) ? text.mid(4) : QString();
}

}  // namespace vistrand::test
