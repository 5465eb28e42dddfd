/*
 * Runs the D-Bus service in the foreground until a signal ends it. The start goes in a fixed
 * order: command line, program folder lock, journal, configuration, components, service, then the
 * watch; a failure up to the service's start ends the command with an exit code before the event
 * loop runs. After that everything happens in the event loop, where SIGHUP reloads and any other
 * signal passed on stops the process. The objects are locals of this one function, so they live
 * exactly as long as the service.
 */
#include "DbusCommand.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QTextStream>
#include <csignal>

#include "CommandUsage.h"
#include "foundation/ConfigFile.h"
#include "foundation/Log.h"
#include "host/BuiltInHost.h"
#include "host/HostConfigurationReader.h"
#include "host/JournalAtStart.h"
#include "host/ProgramFolderOwnership.h"
#include "host/ShutdownSignals.h"
#include "host/dbus/DbusNames.h"
#include "host/dbus/DbusService.h"
#include "host/watch/SiteWatchService.h"

namespace vistrand::app {

int DbusCommand(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Serves server objects on D-Bus for a host product."));
  const QCommandLineOption session(QStringLiteral("session"),
                                   QStringLiteral("On the session bus (the default)."));
  const QCommandLineOption system(QStringLiteral("system"), QStringLiteral("On the system bus."));
  const QCommandLineOption config(
      QStringLiteral("config"),
      QStringLiteral("Settings: [workstations], [time_zones], [database] key_file."), QStringLiteral("FILE"));
  parser.addOptions({session, system, config});
  parser.addHelpOption();
  QTextStream out(stdout), err(stderr);
  // Naming both buses is an error; naming neither means the session bus.
  if (!parser.parse(QStringList{QStringLiteral("vistrand dbus")} + arguments) ||
      (parser.isSet(session) && parser.isSet(system))) {
    err << "usage: vistrand dbus [--session | --system] [--config FILE]" << Qt::endl;
    return 2;
  }
  if (parser.isSet(QStringLiteral("help"))) {
    out << CommandHelp(parser, QStringLiteral("vistrand dbus"));
    return 0;
  }
  // Held in a local until the function returns. Locals are destroyed in reverse order, so the lock
  // is given up only after the service and the watch are gone.
  const std::optional<ProgramFolderLock> folderLock = host::OwnProgramFolder("vistrand dbus", err);
  if (!folderLock) return 1;
  if (!host::JournalReadyForStart("vistrand dbus", err)) return 1;

  host::HostConfiguration configuration;
  // Without --config the default-made configuration is used as it is.
  if (parser.isSet(config)) {
    const host::ConfigurationReading reading =
        host::ReadHostConfiguration(parser.value(config), host::ConfigurationUse::DbusService);
    // Warnings are printed whether or not the reading succeeded; only faults stop the start.
    for (const QString& warning : reading.warnings) err << "vistrand: warning: " << warning << Qt::endl;
    if (!reading.ok()) {
      for (const QString& fault : reading.faults) err << "vistrand: " << fault << Qt::endl;
      return 1;
    }
    configuration = reading.configuration;
  }
  // Done before the service starts, so the components are registered with these settings before
  // any D-Bus call can be served.
  host::BuiltInHost::RegisterComponents(configuration);

  const bool onSystemBus = parser.isSet(system);
  host::DbusService service(onSystemBus ? QDBusConnection::systemBus() : QDBusConnection::sessionBus(),
                            configuration.keyFile);
  QString why;
  if (!service.start(&why)) {
    err << "vistrand dbus: " << why << Qt::endl;
    return 1;
  }
  out << "vistrand dbus: " << host::kDbusServiceName << " on the " << (onSystemBus ? "system" : "session")
      << " bus; factory at " << host::kDbusFactoryPath << Qt::endl;

  // The DVRs appear in `vistrand status` and the metrics as the host product initialises them.
  host::SiteWatchService watch(configuration, err);
  // Started only once the service is on the bus, so a failed start does not leave a watch running.
  watch.start();
  watch.ready();

  // A service has no closing handshake of its own: its hosts close their DVRs.
  // Its DVRs are the host product's: a reload (SIGHUP) re-reads the log switches only.
  host::ShutdownSignals signals_;
  // The captured references stay valid because exec below runs within this function.
  QObject::connect(&signals_, &host::ShutdownSignals::received, [&watch, &out](int signalNumber) {
    if (signalNumber == SIGHUP) {
      LoadConfigFile(ConfigFilePath());
      LogAlwaysEventFile(QStringLiteral("Vistrand host, reload: Unitdesk.config read again"));
      out << "vistrand dbus: reload: Unitdesk.config read again" << Qt::endl;
      // Leaves the loop running; without this return a reload would go on to stop the service.
      return;
    }
    // The watch is told while the loop still runs; exit then makes exec return, and the locals are
    // torn down.
    watch.stopping();
    QCoreApplication::exit(0);
  });
  return QCoreApplication::exec();
}

}  // namespace vistrand::app
