#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace vistrand::ws {

// One field of a workstation command, as the command line names it.
struct CommandField {
  QString option;  // the option's name without "--"
  QString meaning;
  bool required = false;
};

// A workstation command by name: its code and its fields in record order.
struct CommandSpec {
  QString name;
  int code = 0;
  QString meaning;
  QList<CommandField> fields;
};

// Every command of the workstation protocol.
const QList<CommandSpec>& Commands();
const CommandSpec* FindCommand(const QString& name);

// The record fields (code first) of a command from its arguments: "--option
// value", "--option=value", or values in field order. Optional fields past the
// last one given are left out, as a workstation leaves them out. Nothing, with
// the reason in error, when an argument is unknown or a required field missing.
std::optional<QList<QByteArray>> CommandFields(const CommandSpec& command, const QStringList& arguments,
                                               QString& error);

// Usage lines of every command, for --help.
QString CommandsHelp();

}  // namespace vistrand::ws
