/*
 * Holds the table of workstation commands and derives everything else from it: lookup by name, the
 * translation of arguments into record fields, and the help text. CommandFields places each
 * argument in the slot of its field, then writes the slots in table order behind the command's
 * code. The order of fields in the table is therefore the order in the record, and a change there
 * changes what is sent.
 */
#include "client/CommandCatalogue.h"

#include "foundation/Latin1Text.h"

namespace vistrand::ws {
namespace {

CommandField Required(const char* option, const char* meaning) {
  return {QString::fromLatin1(option), QString::fromLatin1(meaning), true};
}
CommandField Optional(const char* option, const char* meaning) {
  return {QString::fromLatin1(option), QString::fromLatin1(meaning), false};
}

// The three commands that use this differ only in what they say of the camera; their records have
// the same four fields after the code.
QList<CommandField> RecordedMaterialFields(const char* cameraMeaning) {
  return {Required("camera", cameraMeaning), Required("begin", "begin time"), Required("end", "end time"),
          Required("file", "file name")};
}

}  // namespace

// The table is built on the first call and lives until the program ends, so pointers from
// FindCommand stay valid.
const QList<CommandSpec>& Commands() {
  static const QList<CommandSpec> commands = {
      {QStringLiteral("connect"),
       31,
       QStringLiteral("connect the server object to a DVR"),
       {Required("ip", "DVR address"), Required("control-port", "control port"),
        Required("live-port", "live video port")}},
      {QStringLiteral("generate-alarm"),
       32,
       QStringLiteral("record a camera at alarm rate for a time"),
       {Required("camera", "camera number, from 0"), Required("duration", "seconds, 1 to 32767"),
        Required("name", "camera name"), Optional("user", "operator name"),
        Optional("workstation", "workstation name"), Optional("video-id", "alarm video identifier"),
        Optional("video2-id", "second alarm video identifier")}},
      {QStringLiteral("retrieve-video"), 33, QStringLiteral("ask for recorded video (grant 45)"),
       RecordedMaterialFields("camera number")},
      {QStringLiteral("debug"),
       34,
       QStringLiteral("switch debug mode"),
       {Required("mode", "1 on, 0 off"),
        Optional("flags", "debug flags: 1 show the window, 2 every trace level")}},
      {QStringLiteral("alarm-list"), 35, QStringLiteral("ask for an alarm list (grant 46)"),
       RecordedMaterialFields("camera text")},
      {QStringLiteral("time-zone"),
       36,
       QStringLiteral("choose the time zone of the DVR clock"),
       {Required("index", "index in the time-zone table")}},
      {QStringLiteral("cancel"),
       37,
       QStringLiteral("end this workstation's hold of the DVR"),
       {Required("client", "client index, only logged")}},
      {QStringLiteral("reset"), 38, QStringLiteral("reset the display window's queues"), {}},
      {QStringLiteral("version"), 39, QStringLiteral("class name and version"), {}},
      {QStringLiteral("record-rate"),
       40,
       QStringLiteral("set the record rates"),
       {Required("video", "video rate"), Required("alarm", "alarm rate")}},
      {QStringLiteral("ping"), 41, QStringLiteral("is the server object there"), {}},
      {QStringLiteral("send-event"),
       44,
       QStringLiteral("hand an event to the host"),
       {Required("id", "event number"), Required("time", "YYYY/MM/DD hh:mm:ss"),
        Required("address", "host address"), Required("dvr", "DVR name"), Required("ip", "DVR address"),
        Required("text", "text"), Required("duration", "seconds"), Required("user", "operator name"),
        Required("workstation", "workstation"), Required("extra1", "further text"),
        Required("extra2", "further text"), Required("extra3", "further text"),
        Required("extra4", "further text")}},
      {QStringLiteral("video-done"), 47, QStringLiteral("end this workstation's hold of the DVR"), {}},
      {QStringLiteral("video-list"), 50, QStringLiteral("ask for a video list (grant 51)"),
       RecordedMaterialFields("camera number")},
  };
  return commands;
}

// Compares the exact name, case included, and gives nullptr for a name outside the table, such as
// raw or watch.
const CommandSpec* FindCommand(const QString& name) {
  for (const CommandSpec& command : Commands())
    if (command.name == name) return &command;
  return nullptr;
}

// Fills one slot per field, then cuts the record after the last slot in use. For generate-alarm
// with 3, 30, Lobby and --video-id=7 the slots 0, 1, 2 and 5 are filled, last becomes 5, and the
// record is 32, 3, 30, Lobby, two empty fields, 7.
std::optional<QList<QByteArray>> CommandFields(const CommandSpec& command, const QStringList& arguments,
                                               QString& error) {
  const qsizetype count = command.fields.size();
  // An unset slot means not given, which differs from an empty value: --user= fills its slot with
  // an empty string and counts as given.
  QList<std::optional<QString>> values(count);
  const auto indexOf = [&](const QString& option) -> qsizetype {
    for (qsizetype i = 0; i < count; ++i)
      if (command.fields[i].option == option) return i;
    return -1;
  };
  for (qsizetype a = 0; a < arguments.size(); ++a) {
    const QString& argument = arguments[a];
    qsizetype field = -1;
    QString value;
    if (argument.startsWith(QStringLiteral("--"))) {
      const qsizetype equals = argument.indexOf(u'=');
      // For --camera=3 the equals sign is at 8, so six characters from position 2 give camera.
      // Without one, the length -1 takes the rest.
      const QString option = argument.mid(2, equals < 0 ? -1 : equals - 2);
      field = indexOf(option);
      if (field < 0) {
        error = command.name + QStringLiteral(": unknown option --") + option;
        return std::nullopt;
      }
      if (equals >= 0) {
        value = argument.mid(equals + 1);
      } else if (a + 1 < arguments.size()) {
        // The next argument is taken whatever it looks like, even when it begins with two dashes.
        value = arguments[++a];
      } else {
        error = command.name + QStringLiteral(": --") + option + QStringLiteral(" needs a value");
        return std::nullopt;
      }
    } else {
      // A bare value goes to the first slot still unset, so it passes over fields already named.
      // In retrieve-video --begin B 5, the 5 becomes the camera.
      for (qsizetype i = 0; i < count && field < 0; ++i)
        if (!values[i]) field = i;
      if (field < 0) {
        error = command.name + QStringLiteral(": one value too many: ") + argument;
        return std::nullopt;
      }
      value = argument;
    }
    // An option given twice keeps its later value.
    values[field] = value;
  }
  // Stays -1 for a command without fields, such as reset, whose record is then the code alone.
  qsizetype last = -1;
  for (qsizetype i = 0; i < count; ++i) {
    if (values[i] || command.fields[i].required) last = i;
    if (!values[i] && command.fields[i].required) {
      error =
          command.name + QStringLiteral(": --") + command.fields[i].option + QStringLiteral(" is missing");
      return std::nullopt;
    }
  }
  QList<QByteArray> record{QByteArray::number(command.code)};
  // Unset optional fields before last are sent empty, because a field is known by its position
  // alone; dropping one would shift those after it.
  for (qsizetype i = 0; i <= last; ++i) record << Latin1Bytes(values[i].value_or(QString()));
  return record;
}

QString CommandsHelp() {
  QString help;
  for (const CommandSpec& command : Commands()) {
    help += QStringLiteral("  ") + command.name;
    for (const CommandField& field : command.fields) {
      const QString usage = QStringLiteral("--") + field.option + u' ' + field.option.toUpper();
      // Optional fields stand in square brackets; the value's placeholder is the option's name in
      // capitals, as in --camera CAMERA.
      help += u' ' + (field.required ? usage : u'[' + usage + u']');
    }
    help += QStringLiteral("\n      (") + QString::number(command.code) + QStringLiteral(") ") +
            command.meaning + u'\n';
  }
  help += QStringLiteral("  raw CODE [FIELD...]\n      any record, fields as given\n");
  help += QStringLiteral("  watch\n      send nothing; print the event records as they come\n");
  return help;
}

}  // namespace vistrand::ws
