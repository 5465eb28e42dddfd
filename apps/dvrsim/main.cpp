// vistrand-dvrsim: simulated Tarsen TX8100 DVRs for tests, benchmarks and
// trials. Options, scenario files and commands: docs/dvr-simulator.md.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "dvrsim/DvrSimulator.h"
#include "dvrsim/DvrSimulatorConsole.h"
#include "dvrsim/DvrSimulatorControlPort.h"
#include "dvrsim/DvrSimulatorCount.h"
#include "dvrsim/DvrSimulatorGroup.h"
#include "dvrsim/DvrSimulatorScript.h"
#include "eventloop/EventDispatcherChoice.h"
#include "foundation/OpenFileLimit.h"
#include "foundation/ProcessParts.h"
#include "foundation/ToolCommandLine.h"

using namespace vistrand;

namespace {

void Print(FILE* stream, const QString& line) {
  std::fprintf(stream, "%s\n", line.toUtf8().constData());
  std::fflush(stream);
}

// The DVRs that the command line defines: --dvr NAME[:PORT] each, or --count of them.
bool AddCommandLineDvrs(const QCommandLineParser& options, DvrSimulatorGroup& group) {
  QList<CountedDvr> dvrs;
  for (const QString& dvr : options.values(QStringLiteral("dvr"))) {
    const QStringList parts = dvr.split(u':');
    bool portOk = true;
    const int port = parts.size() > 1 ? parts[1].toInt(&portOk) : 0;
    if (parts.size() > 2 || !portOk || port < 0 || port > 65535) {
      Print(stderr, QStringLiteral("--dvr takes NAME[:PORT]: ") + dvr);
      return false;
    }
    dvrs.append({parts.first(), QStringLiteral("127.0.0.1"), quint16(port)});
  }
  if (options.isSet(QStringLiteral("count"))) {
    DvrSimulatorCount count;
    bool ok = true, numbersOk = true;
    count.count = options.value(QStringLiteral("count")).toInt(&ok);
    count.basePort = options.value(QStringLiteral("base-port")).toInt(&numbersOk);
    ok = ok && numbersOk;
    count.firstNumber = options.value(QStringLiteral("first-number")).toInt(&numbersOk);
    ok = ok && numbersOk;
    count.namePattern = options.value(QStringLiteral("name-pattern"));
    count.baseAddress = options.value(QStringLiteral("base-address"));
    QString error;
    const auto counted = ok ? CountedDvrs(count, error) : std::nullopt;
    if (!counted) {
      Print(stderr,
            ok ? error : QStringLiteral("--count, --base-port and --first-number take whole numbers"));
      return false;
    }
    dvrs += *counted;
  }
  if (dvrs.isEmpty() && !options.isSet(QStringLiteral("scenario")))
    dvrs.append({QStringLiteral("DVR1"), {}, 0});
  for (const CountedDvr& dvr : dvrs) {
    DvrSimulatorSettings settings;
    settings.logicalName = dvr.name;
    if (!dvr.address.isEmpty()) settings.listenAddress = dvr.address;
    settings.keepAliveMs = options.value(QStringLiteral("keepalive")).toInt();
    for (const QString& user : options.values(QStringLiteral("user"))) {
      const qsizetype colon = user.indexOf(u':');
      if (colon <= 0) {
        Print(stderr, QStringLiteral("--user takes USER:PASSWORD"));
        return false;
      }
      settings.users.insert(user.left(colon), user.mid(colon + 1));
    }
    if (!group.add(settings, dvr.port)) {
      Print(
          stderr,
          QStringLiteral("cannot start DVR %1 on %2:%3").arg(dvr.name, settings.listenAddress).arg(dvr.port));
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Thousands of DVRs: a listener and a link each, watched by a dispatcher whose
  // wake-up does not grow with them.
  vistrand::RaiseOpenFileLimit();
  vistrand::ChooseEventDispatcher();
  QCoreApplication app(argc, argv);
  vistrand::ProcessParts process;
  QCommandLineParser options;
  options.setApplicationDescription(QStringLiteral("Simulated Tarsen TX8100 DVRs on loopback addresses"));
  options.addOptions({
      {QStringLiteral("dvr"), QStringLiteral("A DVR with this logical name, on PORT (0: any free)."),
       QStringLiteral("NAME[:PORT]")},
      {QStringLiteral("count"), QStringLiteral("n DVRs, for scale tests (1 to 10000)."), QStringLiteral("n")},
      {QStringLiteral("name-pattern"), QStringLiteral("Names of --count's DVRs; %n is each one's number."),
       QStringLiteral("PATTERN"), QStringLiteral("DVR%n")},
      {QStringLiteral("first-number"), QStringLiteral("Number of --count's first DVR."), QStringLiteral("N"),
       QStringLiteral("1")},
      {QStringLiteral("base-address"),
       QStringLiteral("--count's DVRs each on its own loopback address, from this one up."),
       QStringLiteral("ADDRESS")},
      {QStringLiteral("base-port"),
       QStringLiteral("First port of --count, the others follow; with --base-address every DVR's port "
                      "(0: any free)."),
       QStringLiteral("PORT"), QStringLiteral("0")},
      {QStringLiteral("user"), QStringLiteral("A user of the command line's DVRs."),
       QStringLiteral("USER:PASSWORD")},
      {QStringLiteral("keepalive"), QStringLiteral("Keep-alive interval (0: none)."), QStringLiteral("MS"),
       QStringLiteral("10000")},
      {QStringLiteral("scenario"), QStringLiteral("Run the commands of this file."), QStringLiteral("FILE")},
      {QStringLiteral("control-port"), QStringLiteral("Take commands on 127.0.0.1:PORT."),
       QStringLiteral("PORT")},
      {QStringLiteral("no-stdin"), QStringLiteral("Do not read commands from standard input.")},
      {QStringLiteral("verbose"), QStringLiteral("Report every request and event on standard error.")},
  });
  if (const auto exitCode = ParseToolCommandLine(options, app.arguments())) return *exitCode;

  DvrSimulatorGroup group;
  QObject::connect(&group, &DvrSimulatorGroup::quitRequested, &app, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  if (options.isSet(QStringLiteral("verbose"))) {
    QObject::connect(&group, &DvrSimulatorGroup::noted, [](const QString& line) { Print(stderr, line); });
  }
  if (!AddCommandLineDvrs(options, group)) return 2;

  DvrSimulatorScript scenario(group);
  QObject::connect(&scenario, &DvrSimulatorScript::replied, [](const QString& line, const QString& reply) {
    if (reply.startsWith(QStringLiteral("ERROR"))) Print(stderr, line + QStringLiteral(": ") + reply);
  });
  if (options.isSet(QStringLiteral("scenario"))) {
    QFile file(options.value(QStringLiteral("scenario")));
    if (!file.open(QIODevice::ReadOnly)) {
      Print(stderr, QStringLiteral("cannot read ") + file.fileName());
      return 2;
    }
    scenario.append(QString::fromUtf8(file.readAll()).split(u'\n'));
  }

  DvrSimulatorControlPort control(group);
  if (options.isSet(QStringLiteral("control-port"))) {
    if (!control.listen(static_cast<quint16>(options.value(QStringLiteral("control-port")).toUInt()))) {
      Print(stderr, QStringLiteral("cannot listen for commands"));
      return 2;
    }
    Print(stdout, QStringLiteral("control on 127.0.0.1:") + QString::number(control.port()));
  }
  for (const DvrSimulator* dvr : group.dvrs()) {
    Print(stdout, QStringLiteral("DVR ") + dvr->logicalName() + QStringLiteral(" listening on ") +
                      dvr->address() + u':' + QString::number(dvr->port()));
  }
  std::unique_ptr<DvrSimulatorConsole> console;
  if (!options.isSet(QStringLiteral("no-stdin"))) console = std::make_unique<DvrSimulatorConsole>(group);
  return app.exec();
}
