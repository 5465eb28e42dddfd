/*
 * Fills the process-wide event record and turns a record into the text that is sent. NewDvrEvent
 * returns a reference to the shared record, so the next call overwrites what an earlier caller
 * still refers to.
 */
#include "wsprotocol/DvrEventRecord.h"

#include "foundation/Constants.h"
#include "foundation/DateTimeText.h"
#include "foundation/Latin1Text.h"
#include "foundation/ProcessParts.h"

namespace vistrand {

DvrEventRecord& UDTDVREvent() { return ProcessPart<DvrEventRecord>(); }

DvrEventRecord& NewDvrEvent(std::int32_t eventId, const QDateTime& at, const QString& address,
                            const QString& dvrName, const QString& dvrIP) {
  DvrEventRecord& event = UDTDVREvent();
  event = DvrEventRecord{};
  event.EventID = eventId;
  event.DataTime = EventDateTimeText(at);
  event.Address = address;
  event.DVRName = dvrName;
  event.DVRIP = dvrIP;
  return event;
}

QByteArray EventRecordText(const DvrEventRecord& r) {
  // The array order is the order on the wire. Empty fields still get their separator, so each
  // field keeps its position: event 10317 without a Text still has Duration as its seventh field.
  const QString fields[] = {
      QString::number(r.EventID), r.DataTime, r.Address, r.DVRName, r.DVRIP, r.Text, r.Duration, r.UserName,
      r.WorkstationName,          r.Extra1,   r.Extra2,  r.Extra3,  r.Extra4};
  QByteArray text;
  text.append(kRecordStart).append("44");
  for (const QString& field : fields) {
    text.append(kFieldSeparator);
    AppendLatin1(text, field);
  }
  text.append(kRecordEnd);
  return text;
}

}  // namespace vistrand
