/*
 * Writes host events as text lines to a log file and, if a device is given, as JSON lines to that,
 * then announces them with a signal. In write() the passwords are masked before the text is built,
 * so file, JSON and signal carry the same masked values. The size check comes next, and rotate()
 * may rename the file aside before the line goes into a new one. RotatedHostEventLogs() finds
 * those renamed files again by the shape of their names, which rotate() and the suffix pattern
 * must therefore keep in step.
 */
#include "host/HostEventLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "dvrprotocol/PasswordMask.h"
#include "foundation/Clock.h"
#include "foundation/ControlCharacters.h"
#include "foundation/DateTimeText.h"
#include "foundation/FileModes.h"
#include "foundation/Log.h"
#include "foundation/ProgramFolder.h"
#include "host/HostExtensionObject.h"

namespace vistrand::host {

QString DefaultHostEventLogPath() { return JoinPath(ProgramFolder(), QStringLiteral("HostEvents.log")); }

namespace {

// Matches what rotate() appends, such as ".20270102-103000-123", or the same with "-1" after it
// when that name was taken.
const QRegularExpression kRotatedSuffix(QStringLiteral("^\\.\\d{8}-\\d{6}-\\d{3}(-\\d+)?$"));

}  // namespace

// The wildcard alone would also catch a name like "HostEvents.log.bak"; the pattern leaves it out,
// which matters because rotate() deletes from this list.
QStringList RotatedHostEventLogs(const QString& path) {
  const QFileInfo current(path);
  QStringList rotated;
  const QStringList names =
      current.dir().entryList({current.fileName() + QStringLiteral(".*")}, QDir::Files, QDir::Name);
  for (const QString& name : names)
    if (kRotatedSuffix.match(name.mid(current.fileName().size())).hasMatch())
      rotated << current.dir().filePath(name);
  return rotated;  // the time stamp in the name sorts them by age
}

HostEventLog::HostEventLog(QString path, QIODevice* json, EventLogLimits limits, QObject* parent)
    : QObject(parent),
      path_(std::move(path)),
      file_(path_, kGroupReadableFile),
      json_(json),
      limits_(limits) {}

QString HostEventLog::PlainText(const HostEvent& event) {
  // One text, appended to: an event record's line is written for every host event.
  QString text = event.subject();
  text += QStringLiteral(": ");
  text += event.call;
  text += u'(';
  bool first = true;
  for (const auto& [name, value] : event.arguments) {
    if (!first) text += QStringLiteral(", ");
    first = false;
    text += name;
    text += u'=';
    const QString shown = value.toString();
    text += NeedsCaretEscaping(shown) ? CaretEscaped(shown) : shown;
  }
  text += u')';
  return text;
}

// The ID appears twice for a server object's event: inside "object" as part of the subject, and
// alone under "dvr". Both "dvr" and "fields" are left out when empty.
QByteArray HostEventLog::JsonLine(const HostEvent& event) {
  QJsonObject arguments;
  for (const auto& [name, value] : event.arguments) arguments.insert(name, QJsonValue::fromVariant(value));
  QJsonObject line{{QStringLiteral("time"), event.when.toString(Qt::ISODateWithMs)},
                   {QStringLiteral("object"), event.subject()},
                   {QStringLiteral("call"), event.call},
                   {QStringLiteral("arguments"), arguments}};
  if (!event.dvr.isEmpty()) line.insert(QStringLiteral("dvr"), event.dvr);
  if (!event.fields.isEmpty())
    line.insert(QStringLiteral("fields"), QJsonArray::fromStringList(event.fields));
  return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

// Takes the event by value, so that masking changes this copy and not the caller's. Arguments that
// are not strings keep their type, and numbers therefore stay numbers in the JSON.
void HostEventLog::write(HostEvent event) {
  if (!event.when.isValid()) event.when = CurrentLocalTime();
  for (auto& argument : event.arguments)
    if (argument.second.typeId() == QMetaType::QString)
      argument.second = MaskPasswordElements(argument.second.toString());
  for (QString& field : event.fields) field = MaskPasswordElements(field);

  QByteArray text;
  AppendDateTimeUSFormat(text, CurrentLocalTime());
  text += '\t';
  text += PlainText(event).toUtf8();
  text += "\r\n";
  bool open = file_.Open();
  // An empty file is not rotated, so a single line longer than the limit is still written. With a
  // limit of 1000 bytes and 950 in the file, a line of 50 stays and one of 51 rotates first.
  if (open && file_.Size() > 0 && file_.Size() + text.size() > limits_.maxBytes) {
    const qint64 size = file_.Size();
    file_.Close();
    rotate(size);
    open = file_.Open();
  }
  // Closing after a failure lets the next event try a fresh open. The JSON line and the signal
  // still go out for this one.
  if (!open || !file_.Write(text)) {
    file_.Close();
    LogAlwaysEventFile(QStringLiteral("Vistrand host, HostEventLog() ??? ERROR, cannot write ") + path_);
  }
  if (json_) {
    json_->write(JsonLine(event));
    if (auto* file = qobject_cast<QFile*>(json_)) file->flush();
  }
  emit written(event);
}

void HostEventLog::writeWorkstationEvent(const QString& serverId, const QString& record) {
  write(HostEvent{{},
                  kWorkstationsObject,
                  QStringLiteral("DVRSendEvent"),
                  {{QStringLiteral("sEvent"), record}},
                  EventRecordFields(record),
                  serverId});
}

// Expects the file to be closed. If the rename fails, write() opens the same file again and goes
// on appending beyond the limit.
void HostEventLog::rotate(qint64 size) {
  const QString stamp = CurrentLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
  QString aside = path_ + u'.' + stamp;
  // QFile::rename does not overwrite, so a second rotation within the same millisecond needs a
  // name of its own.
  for (int n = 1; QFile::exists(aside); ++n) aside = path_ + u'.' + stamp + u'-' + QString::number(n);
  if (!QFile::rename(path_, aside)) {
    LogAlwaysEventFile(QStringLiteral("Vistrand host, HostEventLog() ??? ERROR, cannot rename ") + path_ +
                       QStringLiteral(" to ") + aside);
    return;
  }
  QStringList rotated = RotatedHostEventLogs(path_);
  while (rotated.size() > limits_.keptFiles) QFile::remove(rotated.takeFirst());
  LogAlwaysEventFile(
      QStringLiteral("Vistrand host, HostEventLog: %1 reached %2 bytes, renamed to %3; %4 older "
                     "file(s) kept")
          .arg(path_)
          .arg(size)
          .arg(aside)
          .arg(rotated.size()));
}

}  // namespace vistrand::host
