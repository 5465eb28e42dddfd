// vistrand-dvrsim: simulated Tarsen TX8100 DVRs for tests, benchmarks and
// trials. Options, scenario files and commands: docs/dvr-simulator.md.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "dvrsim/DvrSimulator.h"
#include "dvrsim/DvrSimulatorConsole.h"
#include "dvrsim/DvrSimulatorControlPort.h"
#include "dvrsim/DvrSimulatorGroup.h"
#include "dvrsim/DvrSimulatorScript.h"

using namespace vistrand;

namespace {

void Print(FILE* stream, const QString& line) {
  std::fprintf(stream, "%s\n", line.toUtf8().constData());
  std::fflush(stream);
}

// The DVRs that the command line defines: --dvr NAME[:PORT] each, or --count of them.
bool AddCommandLineDvrs(const QCommandLineParser& options, DvrSimulatorGroup& group) {
  QStringList dvrs = options.values(QStringLiteral("dvr"));
  if (options.isSet(QStringLiteral("count"))) {
    const int count = options.value(QStringLiteral("count")).toInt();
    const int basePort = options.value(QStringLiteral("base-port")).toInt();
    if (count < 1 || count > 1000 || basePort < 0 || basePort + count - 1 > 65535) {
      Print(stderr, QStringLiteral("--count must be 1 to 1000 and the ports must fit"));
      return false;
    }
    for (int i = 1; i <= count; ++i) {
      dvrs.append(QStringLiteral("DVR") + QString::number(i) + u':' +
                  QString::number(basePort == 0 ? 0 : basePort + i - 1));
    }
  }
  if (dvrs.isEmpty() && !options.isSet(QStringLiteral("scenario"))) dvrs.append(QStringLiteral("DVR1"));
  for (const QString& dvr : dvrs) {
    const QStringList parts = dvr.split(u':');
    DvrSimulatorSettings settings;
    settings.logicalName = parts.first();
    settings.keepAliveMs = options.value(QStringLiteral("keepalive")).toInt();
    for (const QString& user : options.values(QStringLiteral("user"))) {
      const qsizetype colon = user.indexOf(u':');
      if (colon <= 0) {
        Print(stderr, QStringLiteral("--user takes USER:PASSWORD"));
        return false;
      }
      settings.users.insert(user.left(colon), user.mid(colon + 1));
    }
    bool portOk = true;
    const int port = parts.size() > 1 ? parts[1].toInt(&portOk) : 0;
    if (!portOk || port < 0 || port > 65535 || !group.add(settings, static_cast<quint16>(port))) {
      Print(stderr, QStringLiteral("cannot start DVR ") + dvr);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser options;
  options.setApplicationDescription(QStringLiteral("Simulated Tarsen TX8100 DVRs on 127.0.0.1"));
  options.addHelpOption();
  options.addOptions({
      {QStringLiteral("dvr"), QStringLiteral("A DVR with this logical name, on PORT (0: any free)."),
       QStringLiteral("NAME[:PORT]")},
      {QStringLiteral("count"), QStringLiteral("DVR1 to DVRn, for scale tests."), QStringLiteral("n")},
      {QStringLiteral("base-port"), QStringLiteral("First port of --count (0: any free)."),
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
  options.process(app);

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
    Print(stdout, QStringLiteral("DVR ") + dvr->logicalName() + QStringLiteral(" listening on 127.0.0.1:") +
                      QString::number(dvr->port()));
  }
  std::unique_ptr<DvrSimulatorConsole> console;
  if (!options.isSet(QStringLiteral("no-stdin"))) console = std::make_unique<DvrSimulatorConsole>(group);
  return app.exec();
}
