#include "host/HostEventLog.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "foundation/Clock.h"
#include "foundation/ControlCharacters.h"
#include "foundation/FileModes.h"
#include "foundation/Log.h"
#include "foundation/PasswordMask.h"
#include "foundation/ProgramFolder.h"

namespace vistrand::host {

QString DefaultHostEventLogPath() { return JoinPath(ProgramFolder(), QStringLiteral("HostEvents.log")); }

HostEventLog::HostEventLog(QString path, QIODevice* json, QObject* parent)
    : QObject(parent), path_(std::move(path)), json_(json) {}

QString HostEventLog::PlainText(const HostEvent& event) {
  QStringList items;
  for (const auto& [name, value] : event.arguments) items << name + u'=' + CaretEscaped(value.toString());
  return event.object + QStringLiteral(": ") + event.call + u'(' + items.join(QStringLiteral(", ")) + u')';
}

QByteArray HostEventLog::JsonLine(const HostEvent& event) {
  QJsonObject arguments;
  for (const auto& [name, value] : event.arguments) arguments.insert(name, QJsonValue::fromVariant(value));
  QJsonObject line{{QStringLiteral("time"), event.when.toString(Qt::ISODateWithMs)},
                   {QStringLiteral("object"), event.object},
                   {QStringLiteral("call"), event.call},
                   {QStringLiteral("arguments"), arguments}};
  if (!event.fields.isEmpty())
    line.insert(QStringLiteral("fields"), QJsonArray::fromStringList(event.fields));
  return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

void HostEventLog::write(HostEvent event) {
  if (!event.when.isValid()) event.when = CurrentLocalTime();
  for (auto& argument : event.arguments)
    if (argument.second.typeId() == QMetaType::QString)
      argument.second = MaskPasswordElements(argument.second.toString());
  for (QString& field : event.fields) field = MaskPasswordElements(field);

  QFile file(path_);
  if (file.open(QIODevice::WriteOnly | QIODevice::Append, kGroupReadableFile)) {
    file.write((LogTimeStamp() + u'\t' + PlainText(event)).toUtf8() + "\r\n");
  } else {
    LogAlwaysEventFile(QStringLiteral("Vistrand host, HostEventLog() ??? ERROR, cannot write ") + path_);
  }
  if (json_) {
    json_->write(JsonLine(event));
    if (auto* file = qobject_cast<QFile*>(json_)) file->flush();
  }
  emit written(event);
}

}  // namespace vistrand::host
