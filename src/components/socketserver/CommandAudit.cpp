/*
 * Reads the command code and the claimed names out of raw records, tells which codes belong in the
 * audit trail, and writes the entries.
 */
#include "components/socketserver/CommandAudit.h"

#include <QStringList>

#include "foundation/Clock.h"
#include "foundation/Constants.h"
#include "foundation/Log.h"

namespace vistrand {

// The start character is optional. Up to five digits are taken, so the code cannot overflow; a
// sixth digit makes the record one without a code.
std::optional<std::int32_t> RecordCode(QByteArrayView record) {
  qsizetype at = record.startsWith(kRecordStart) ? 1 : 0;
  std::int32_t code = 0;
  int digits = 0;
  for (; at < record.size() && digits < 6 && record[at] >= '0' && record[at] <= '9'; ++at, ++digits)
    code = code * 10 + (record[at] - '0');
  if (digits == 0 || digits == 6) return std::nullopt;
  // The digits must fill the whole field: 32 followed by a letter gives no code.
  if (at < record.size() && record[at] != kFieldSeparator && record[at] != kRecordEnd) return std::nullopt;
  return code;
}

bool AuditedCommand(std::int32_t code) {
  switch (code) {
    case 31:
    case 32:
    case 34:
    case 36:
    case 37:
    case 38:
    case 40:
    case 44:
    case 47:
      return true;
    default:
      return false;
  }
}

bool GrantReply(std::int32_t code) { return code == 45 || code == 46 || code == 51; }

QString ClaimedNames(std::int32_t code, QByteArrayView record) {
  // The operator and workstation fields: 4 and 5 of a generated alarm, 8 and 9 of an event.
  const int operatorField = code == 32 ? 4 : code == 44 ? 8 : -1;
  if (operatorField < 0) return {};
  // The end character is cut off so that it does not stick to the last field. Index 0 holds the
  // code, so the field numbers serve directly as indexes.
  const QList<QByteArray> fields =
      record.toByteArray().chopped(record.endsWith(kRecordEnd) ? 1 : 0).split(kFieldSeparator);
  const auto field = [&](int n) { return n < fields.size() ? QString::fromLatin1(fields[n]) : QString(); };
  const QString who = field(operatorField), where = field(operatorField + 1);
  // Without this, two empty fields would give a lone "@".
  if (who.isEmpty() && where.isEmpty()) return {};
  // Each name is cut to 64 characters, which bounds the result at 129.
  return who.left(64) + u'@' + where.left(64);
}

void WriteAuditEntry(const CommandAuditEntry& entry) {
  LogAuditEntry({CurrentLocalTime().toString(Qt::ISODateWithMs), entry.dvr, entry.client, entry.identity,
                 QString::number(entry.code), entry.outcome, entry.claimed});
}

}  // namespace vistrand
