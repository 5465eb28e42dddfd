/*
 * Creates a key file at the given or the default path. A Failure from the creation becomes a
 * message and exit status 1, a wrong command line the usage and kExitUsage.
 */
#include "KeyCommand.h"

#include <QTextStream>

#include "components/encryption/KeyFile.h"
#include "foundation/FailureTrap.h"
#include "foundation/ToolCommandLine.h"

namespace vistrand::app {

int KeyCommand(const QStringList& arguments) {
  QTextStream err(stderr);
  const char usage[] = "usage: vistrand key create [PATH]\n";
  if (AsksForHelp(arguments)) {
    QTextStream(stdout) << usage;
    return 0;
  }
  // value(0) gives an empty string for an empty list, so a call without arguments also ends in the
  // usage.
  if (arguments.value(0) != QStringLiteral("create") || arguments.size() > 2) {
    err << usage;
    return kExitUsage;
  }
  const QString path = arguments.size() == 2 ? arguments.at(1) : KeyFile::DefaultPath();
  try {
    KeyFile::Create(path);
  } catch (const Failure& failure) {
    err << "vistrand key: " << failure.description() << Qt::endl;
    return 1;
  }
  QTextStream(stdout)
      << "created key file " << path
      << " (readable by its owner only; back it up: without it the stored DVR passwords are lost)"
      << Qt::endl;
  return 0;
}

}  // namespace vistrand::app
