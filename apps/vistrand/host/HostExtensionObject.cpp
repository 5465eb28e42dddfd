/*
 * Turns the event records that server objects hand to the host into entries of the host event log.
 * IDVR_Callback keeps the raw text as an argument and adds the fields that EventRecordFields()
 * splits out of it.
 */
#include "host/HostExtensionObject.h"

#include "foundation/Constants.h"
#include "server/ServerProcessState.h"
#include "wsprotocol/TokenParser.h"

namespace vistrand::host {

QStringList EventRecordFields(const QString& text) {
  TokenTable table;
  const QByteArray bytes = text.toLatin1();
  const char start[] = {kRecordStart}, end[] = {kRecordEnd}, separator[] = {kFieldSeparator};
  // The text has to parse and yield exactly one record; two records in one text give an empty
  // list, just like a malformed one.
  if (!ProcessToken(bytes, QByteArrayView(start, 1), QByteArrayView(end, 1), QByteArrayView(separator, 1),
                    table, false) ||
      table.size() != 1)
    return {};
  QStringList fields;
  for (const QByteArray& field : table.front()) fields << QString::fromLatin1(field);
  return fields;
}

void HostExtensionObject::IDVR_Callback(std::int16_t eventType, std::int16_t eventId, const QString& text,
                                        std::int16_t separatorCode) {
  // The time is left unset, and write() fills it in. The ID comes from the server process state,
  // since the call itself does not carry one.
  log_->write(HostEvent{{},
                        QStringLiteral("extension"),
                        QStringLiteral("IDVR_Callback"),
                        {{QStringLiteral("iEventType"), eventType},
                         {QStringLiteral("iEventID"), eventId},
                         {QStringLiteral("sEventText"), text},
                         {QStringLiteral("iSeparator"), separatorCode}},
                        EventRecordFields(text),
                        CurrentServerId()});
}

}  // namespace vistrand::host
