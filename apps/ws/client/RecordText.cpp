/*
 * Classifies framed records and writes them as a readable line or as compact JSON. Both writers
 * split the record into fields and test for an event first, then a reply, then a grant, and fall
 * back to the raw text, so a record of unknown shape is still shown. Field 0 is the code, which is
 * why the indexes into the name tables are shifted against those of the fields.
 */
#include "client/RecordText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "client/WorkstationClient.h"
#include "foundation/Constants.h"

namespace vistrand::ws {
namespace {

// The event record's field names, in their order after the code.
const char* const kEventFields[] = {"EventID", "DataTime", "Address",  "DVRName",         "DVRIP",
                                    "Text",    "Duration", "UserName", "WorkstationName", "Extra1",
                                    "Extra2",  "Extra3",   "Extra4"};
// Readable names of the fields after EventID and DataTime.
const char* const kEventLabels[] = {"address",     "dvr",    "ip",     "text",   "duration", "user",
                                    "workstation", "extra1", "extra2", "extra3", "extra4"};

// The fields of a framed record; empty when it is not framed.
QStringList Fields(const QByteArray& record) {
  // Two bytes are the least that can hold both marks. A framed but empty record gives one empty
  // field, not an empty list.
  if (record.size() < 2 || record.front() != kRecordStart || record.back() != kRecordEnd) return {};
  return QString::fromLatin1(record.mid(1, record.size() - 2)).split(QChar::fromLatin1(kFieldSeparator));
}

bool IsGrantCode(const QString& code) {
  return code == QStringLiteral("42") || code == QStringLiteral("45") || code == QStringLiteral("46") ||
         code == QStringLiteral("51");
}

// A value written so that blanks in it cannot be mistaken for a separation.
QString Quoted(const QString& value) {
  // An empty value is quoted too, so that it shows as user="" and not as a label with nothing
  // after it.
  if (!value.isEmpty() && !value.contains(u' ') && !value.contains(u'"')) return value;
  QString quoted = value;
  // Backslashes are doubled first; in the other order, those added before the quotes would be
  // doubled as well.
  quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
  return u'"' + quoted + u'"';
}

// The 39 reply's class name and version, as "NAME VERSION".
QString VersionText(const QString& field) {
  QString text = field;
  text.replace(u'\t', u' ');
  return text.trimmed();
}

}  // namespace

QString VisibleRecord(const QByteArray& record) {
  QString text = QString::fromLatin1(record);
  text.replace(u'\x18', QStringLiteral("<S>")).replace(u'\x19', QStringLiteral("<E>")).replace(u'\x1a', u'|');
  text.replace(u'\t', QStringLiteral("<TAB>"))
      .replace(u'\r', QStringLiteral("<CR>"))
      .replace(u'\n', QStringLiteral("<LF>"));
  return text;
}

// A reply is a numeric code followed by OK or NK and nothing more, except that code 39 may carry
// further fields. So 33, OK is a reply, while 33, OK, x is not.
bool IsReplyRecord(const QByteArray& record) {
  const QStringList fields = Fields(record);
  if (fields.size() < 2 || WorkstationClient::IsEventRecord(record)) return false;
  bool numeric = false;
  fields[0].toInt(&numeric);
  if (!numeric) return false;
  const bool result = fields[1] == QStringLiteral("OK") || fields[1] == QStringLiteral("NK");
  return result && (fields.size() == 2 || fields[0] == QStringLiteral("39"));
}

bool IsOkReply(const QByteArray& record) {
  // The reply test comes first because it guarantees that field 1 exists.
  return IsReplyRecord(record) && Fields(record)[1] == QStringLiteral("OK");
}

QString ReadableRecord(const QByteArray& record) {
  const QStringList fields = Fields(record);
  if (WorkstationClient::IsEventRecord(record)) {
    // Fields 1 and 2, the number and the time, go without labels. Labels start at field 3, hence k
    // - 3 below: field 3 is address and field 13 is extra4.
    QString text = QStringLiteral("event ") + fields[1] + u' ' + fields[2];
    for (int k = 3; k < fields.size(); ++k) {
      // The four further texts are shown only when they hold something.
      if (k >= 10 && fields[k].isEmpty()) continue;
      text += u' ' + QString::fromLatin1(kEventLabels[k - 3]) + u'=' + Quoted(fields[k]);
    }
    return text;
  }
  if (IsReplyRecord(record)) {
    QString text = QStringLiteral("reply ") + fields[0] + u' ' + fields[1];
    if (fields.size() > 2) text += u' ' + VersionText(fields.mid(2).join(u' '));
    return text;
  }
  // Reached only after the reply test, so a code 45 followed by OK alone is shown as a reply, not
  // as a grant.
  if (fields.size() > 1 && IsGrantCode(fields[0]))
    return QStringLiteral("grant ") + fields[0] + u' ' + fields.mid(1).join(QStringLiteral(" | "));
  return QStringLiteral("record ") + VisibleRecord(record);
}

QByteArray JsonRecord(const QByteArray& record) {
  const QStringList fields = Fields(record);
  QJsonObject object;
  if (WorkstationClient::IsEventRecord(record)) {
    object.insert(QStringLiteral("type"), QStringLiteral("event"));
    // The number is the one event field written as a JSON number; toLongLong gives 0 for text that
    // is not a number.
    object.insert(QStringLiteral("EventID"), fields[1].toLongLong());
    // kEventFields leaves out the code, so field 2 takes entry 1, DataTime.
    for (int k = 2; k < fields.size(); ++k)
      object.insert(QString::fromLatin1(kEventFields[k - 1]), fields[k]);
  } else if (IsReplyRecord(record) || (fields.size() > 1 && IsGrantCode(fields[0]))) {
    const bool reply = IsReplyRecord(record);
    object.insert(QStringLiteral("type"), reply ? QStringLiteral("reply") : QStringLiteral("grant"));
    object.insert(QStringLiteral("code"), fields[0].toInt());
    if (reply) object.insert(QStringLiteral("result"), fields[1]);
    // A reply's result already has its own key, so its list starts at field 2; a grant's starts
    // right after the code.
    object.insert(QStringLiteral("fields"), QJsonArray::fromStringList(fields.mid(reply ? 2 : 1)));
  } else {
    object.insert(QStringLiteral("type"), QStringLiteral("record"));
    object.insert(QStringLiteral("text"), QString::fromLatin1(record));
  }
  // The compact form has no line breaks, which keeps each record on one line of output.
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace vistrand::ws
