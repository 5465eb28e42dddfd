// vistrand-load: one site of N simulated DVRs and the real service, and what
// it costs: ready time, memory, idle CPU, event latency of a burst, workstation
// round trips against the echo floor, and SIGTERM to exit. docs/performance.md.
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSysInfo>
#include <QTextStream>
#include <QThread>

#include "foundation/ProcessParts.h"
#include "foundation/QtRuntimeFolder.h"
#include "foundation/ToolCommandLine.h"
#include "load/LoadFigures.h"
#include "load/LoadPlot.h"
#include "load/LoadRun.h"

using namespace vistrand::load;

namespace {

QString ProgramBeside(const char* built, const char* environment) {
  const QString chosen = qEnvironmentVariable(environment);
  return chosen.isEmpty() ? QString::fromUtf8(built) : chosen;
}

QString MachineCaption() {
  return QStringLiteral("%1, %2 cores, %3")
      .arg(QSysInfo::prettyProductName())
      .arg(QThread::idealThreadCount())
      .arg(QSysInfo::kernelVersion());
}

bool WriteText(const QString& path, const QString& text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  vistrand::GiveQtARuntimeFolder();
  QGuiApplication app(argc, argv);  // the plot's fonts
  vistrand::ProcessParts process;
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Runs the service against N simulated DVRs and measures it."));
  const QCommandLineOption dvrs(QStringLiteral("dvrs"),
                                QStringLiteral("DVR counts, one run each (1 to 10000)."),
                                QStringLiteral("N[,N...]"), QStringLiteral("1,16,64,256,1000"));
  const QCommandLineOption idle(QStringLiteral("idle-seconds"), QStringLiteral("The idle CPU window."),
                                QStringLiteral("S"), QStringLiteral("60"));
  const QCommandLineOption reports(QStringLiteral("reports"), QStringLiteral("Reports per DVR in the burst."),
                                   QStringLiteral("K"), QStringLiteral("16"));
  const QCommandLineOption clients(QStringLiteral("clients"), QStringLiteral("Workstations for command 41."),
                                   QStringLiteral("C"), QStringLiteral("64"));
  const QCommandLineOption trips(QStringLiteral("round-trips"),
                                 QStringLiteral("Command 41 round trips per workstation and batch."),
                                 QStringLiteral("R"), QStringLiteral("200"));
  const QCommandLineOption folder(QStringLiteral("folder"), QStringLiteral("Where the sites are made."),
                                  QStringLiteral("DIR"),
                                  QDir::temp().filePath(QStringLiteral("vistrand-load")));
  const QCommandLineOption csv(QStringLiteral("csv"), QStringLiteral("The CSV written."),
                               QStringLiteral("FILE"), QStringLiteral("vistrand-load.csv"));
  const QCommandLineOption png(QStringLiteral("png"), QStringLiteral("The plot written (none without)."),
                               QStringLiteral("FILE"));
  const QCommandLineOption plotOnly(QStringLiteral("plot"), QStringLiteral("Only draw the plot of this CSV."),
                                    QStringLiteral("CSV"));
  const QCommandLineOption logLog(QStringLiteral("log-log"),
                                  QStringLiteral("Draw the costs on a logarithmic scale too."));
  const QCommandLineOption flood(
      QStringLiteral("flood"),
      QStringLiteral("Instead: the flood run, one DVR sending RATE reports a second "
                     "beside a quiet one."),
      QStringLiteral("RATE"));
  const QCommandLineOption floodUnending(
      QStringLiteral("flood-unending"),
      QStringLiteral("Instead: the flood run with one DVR sending, after every log-in, a report whose "
                     "element never closes on a line that never ends, beside a quiet one."));
  const QCommandLineOption floodFieldBytes(
      QStringLiteral("flood-field-bytes"),
      QStringLiteral("With --flood: each report carries a field this many bytes longer (up to 65000)."),
      QStringLiteral("B"), QStringLiteral("0"));
  const QCommandLineOption floodSeconds(QStringLiteral("flood-seconds"),
                                        QStringLiteral("How long the flood lasts."), QStringLiteral("S"),
                                        QStringLiteral("15"));
  parser.addOptions({dvrs, idle, reports, clients, trips, folder, csv, png, plotOnly, logLog, flood,
                     floodUnending, floodFieldBytes, floodSeconds});
  if (const auto exitCode = vistrand::ParseToolCommandLine(parser, app.arguments())) return *exitCode;
  QTextStream out(stdout), err(stderr);

  if (parser.isSet(flood) || parser.isSet(floodUnending)) {
    const bool unending = parser.isSet(floodUnending);
    const int rate = unending ? 1 : parser.value(flood).toInt();
    const int seconds = parser.value(floodSeconds).toInt();
    const int fieldBytes = parser.value(floodFieldBytes).toInt();
    if (rate < 1 || seconds < 1 || (unending && parser.isSet(flood)) || fieldBytes < 0 ||
        fieldBytes > 65000) {
      err << "vistrand-load: --flood and --flood-seconds take positive numbers, --flood-field-bytes 0 to "
             "65000, "
             "--flood-unending no --flood"
          << Qt::endl;
      return 2;
    }
    LoadRunSettings settings;
    settings.serviceProgram = ProgramBeside(VISTRAND_PROGRAM, "VISTRAND_PROGRAM");
    settings.simulatorProgram = ProgramBeside(VISTRAND_DVRSIM_PROGRAM, "VISTRAND_DVRSIM");
    settings.floorProgram = ProgramBeside(VISTRAND_ECHO_FLOOR_PROGRAM, "VISTRAND_ECHO_FLOOR");
    settings.folder = QDir(parser.value(folder)).filePath(QStringLiteral("flood"));
    out << "vistrand-load: flood in " << settings.folder << Qt::endl;
    const FloodFigures figures = LoadRun(settings).RunFlood(
        rate, seconds, unending ? FloodFigures::Kind::Unending : FloodFigures::Kind::Reports, fieldBytes);
    out << FloodFiguresText(figures) << "machine: " << MachineCaption() << Qt::endl;
    return figures.note.isEmpty() ? 0 : 1;
  }
  std::vector<LoadFigures> runs;
  if (parser.isSet(plotOnly)) {
    QFile file(parser.value(plotOnly));
    if (!file.open(QIODevice::ReadOnly)) {
      err << "vistrand-load: cannot read " << file.fileName() << Qt::endl;
      return 1;
    }
    runs = FiguresFromCsv(QString::fromUtf8(file.readAll()));
  } else {
    LoadRunSettings settings;
    settings.idleSeconds = parser.value(idle).toInt();
    settings.reportsPerDvr = parser.value(reports).toInt();
    settings.roundTripClients = parser.value(clients).toInt();
    settings.roundTripsPerClient = parser.value(trips).toInt();
    settings.serviceProgram = ProgramBeside(VISTRAND_PROGRAM, "VISTRAND_PROGRAM");
    settings.simulatorProgram = ProgramBeside(VISTRAND_DVRSIM_PROGRAM, "VISTRAND_DVRSIM");
    settings.floorProgram = ProgramBeside(VISTRAND_ECHO_FLOOR_PROGRAM, "VISTRAND_ECHO_FLOOR");
    for (const QString& count : parser.value(dvrs).split(u',', Qt::SkipEmptyParts)) {
      settings.dvrs = count.toInt();
      if (settings.dvrs < 1 || settings.dvrs > 10000 || settings.idleSeconds < 1 ||
          settings.reportsPerDvr < 0 || settings.roundTripClients < 1 || settings.roundTripsPerClient < 1) {
        err << "vistrand-load: --dvrs takes counts of 1 to 10000, the other options positive numbers"
            << Qt::endl;
        return 2;
      }
      settings.folder =
          QDir(parser.value(folder)).filePath(QStringLiteral("n") + QString::number(settings.dvrs));
      out << "vistrand-load: " << settings.dvrs << " DVR(s) in " << settings.folder << Qt::endl;
      runs.push_back(LoadRun(settings).Run());
      if (!runs.back().note.isEmpty()) err << "vistrand-load: " << runs.back().note << Qt::endl;
      if (!WriteText(parser.value(csv), FiguresCsv(runs)))
        err << "vistrand-load: cannot write the CSV" << Qt::endl;
    }
    out << FiguresTable(runs) << "machine: " << MachineCaption() << Qt::endl;
  }
  if (parser.isSet(png) &&
      !WriteLoadPlot(runs, parser.value(png), QStringLiteral("vistrand-load on ") + MachineCaption(),
                     parser.isSet(logLog))) {
    err << "vistrand-load: cannot write " << parser.value(png) << Qt::endl;
    return 1;
  }
  return 0;
}
