/*
 * Turns what the demo observes into console lines. Host events, workstation records, alarm rows
 * and simulator reports each arrive at a method that picks a source label and hands the text to
 * print(), which adds the time; say() writes plain text without either. An event record can come
 * as an IDVR_Callback host event or as raw bytes, and EventText() words both alike.
 */
#include "host/demo/DemoConsole.h"

#include "foundation/Clock.h"
#include "foundation/ControlCharacters.h"
#include "host/HostEventLog.h"
#include "host/HostExtensionObject.h"

namespace vistrand::host {
namespace {

// "event 10334 at 2026/03/04 15:04:05: camera Front Door, 5 s (Demo DVR, 127.0.0.1)"
QString EventText(const QStringList& f) {
  // value() gives an empty string for an index past the end, so a short record leaves parts out or
  // blank and doesn't fail.
  QString text = QStringLiteral("event %1 at %2").arg(f.value(1), f.value(2));
  if (!f.value(6).isEmpty()) text += QStringLiteral(": ") + f.value(6);
  if (!f.value(7).isEmpty()) text += QStringLiteral(", %1 s").arg(f.value(7));
  if (!f.value(8).isEmpty()) text += QStringLiteral(", by %1").arg(f.value(8));
  return text + QStringLiteral(" (%1, %2)").arg(f.value(4), f.value(5));
}

}  // namespace

DemoConsole::DemoConsole(QTextStream& out, QObject* parent) : QObject(parent), out_(out) {}

QString DemoConsole::HostEventLine(const HostEvent& event) {
  if (event.call == u"IDVR_Callback" && event.fields.value(0) == u"44")
    return QStringLiteral("IDVR_Callback ") + EventText(event.fields);
  if (event.call == u"CallbackTarsen") {
    const QString data = CaretEscaped(event.argumentText(QStringLiteral("sData")));
    const QString data2 = CaretEscaped(event.argumentText(QStringLiteral("sData2")));
    if (event.argumentText(QStringLiteral("lID")) == u"1")
      return event.subject() + QStringLiteral(" DVR text ") + data;
    return event.subject() + u' ' + data +
           (data2.isEmpty() ? QString() : QStringLiteral(" (") + data2 + u')');
  }
  return HostEventLog::PlainText(event);
}

QString DemoConsole::WorkstationRecordLine(const QByteArray& record) {
  const QStringList fields = EventRecordFields(QString::fromLatin1(record));
  if (fields.value(0) == u"44") return EventText(fields);
  return QStringLiteral("record ") + CaretEscaped(QString::fromLatin1(record));
}

void DemoConsole::hostEvent(const HostEvent& event) {
  // The demo's own workstation prints what the workstations were sent.
  if (event.object == kWorkstationsObject) return;
  print(QStringLiteral("host"), HostEventLine(event));
}

void DemoConsole::workstationRecord(const QByteArray& record) {
  print(QStringLiteral("workstations"), WorkstationRecordLine(record));
}

void DemoConsole::alarmRow(const QString& id, const QString& cameraName, const QString& alarmType,
                           const QString& startTime, const QString& endTime) {
  // One arg() call with all five values fills the places in a single pass, so a camera name that
  // contains %1 is printed as it stands.
  print(QStringLiteral("alarm row"),
        QStringLiteral("#%1 %2, %3, %4 to %5").arg(id, cameraName, alarmType, startTime, endTime));
}

void DemoConsole::simulatorReport(const QString& what) { print(QStringLiteral("DVR"), what); }

void DemoConsole::say(const QString& text) { out_ << text << Qt::endl; }

void DemoConsole::print(const QString& source, const QString& text) {
  // Twelve columns fit the longest label in use, "workstations", so the texts line up; a longer
  // label would be kept whole and push its text to the right.
  out_ << CurrentLocalTime().toString(QStringLiteral("HH:mm:ss")) << u' ' << source.leftJustified(12) << u' '
       << text << Qt::endl;
}

}  // namespace vistrand::host
