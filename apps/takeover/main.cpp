// vistrand-takeover: how long a standby host takes to serve every DVR after
// the live host is killed (kill -9) or stopped (SIGTERM), on a real
// PostgreSQL, with the DVRs counting their logged-in links at every moment.
// docs/performance.md, "Takeover".
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include "foundation/ProcessParts.h"
#include "foundation/ToolCommandLine.h"
#include "takeover/TakeoverRun.h"

using namespace vistrand::takeover;

// Reads the command line into a TakeoverSite, checks its ranges, runs the whole takeover
// measurement and prints the figures. The application object comes first because the run turns the
// Qt event loop. Nothing is made on the server or on disk here before the checks have passed; from
// then on TakeoverRun does the work and reports trouble in the figures' note, which decides the
// exit code.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  vistrand::ProcessParts process;
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Times the takeover of a standby host after kill -9 and SIGTERM of the live one."));
  // The environment variable is the option's default value, so --server wins over it. With neither
  // given the value is empty and the check below refuses it.
  const QCommandLineOption server(
      QStringLiteral("server"),
      QStringLiteral("The PostgreSQL server (libpq connection string); a database of the run's own is made "
                     "on it and dropped after. Default: VISTRAND_TEST_PG."),
      QStringLiteral("CONNINFO"), qEnvironmentVariable("VISTRAND_TEST_PG"));
  const QCommandLineOption dvrs(QStringLiteral("dvrs"), QStringLiteral("DVRs both hosts serve (1 to 1000)."),
                                QStringLiteral("N"), QStringLiteral("10"));
  const QCommandLineOption rounds(QStringLiteral("rounds"),
                                  QStringLiteral("Rounds, each one kill -9 and one SIGTERM (1 to 100)."),
                                  QStringLiteral("R"), QStringLiteral("3"));
  const QCommandLineOption lease(QStringLiteral("lease"),
                                 QStringLiteral("login_lease_seconds of both hosts (default: theirs)."),
                                 QStringLiteral("S"), QStringLiteral("0"));
  const QCommandLineOption folder(QStringLiteral("folder"),
                                  QStringLiteral("Where the hosts' folders are made."), QStringLiteral("DIR"),
                                  QDir::temp().filePath(QStringLiteral("vistrand-takeover")));
  parser.addOptions({server, dvrs, rounds, lease, folder});
  // A value here means the command line is already dealt with, and the program ends with that
  // code.
  if (const auto exitCode = vistrand::ParseToolCommandLine(parser, app.arguments())) return *exitCode;
  QTextStream out(stdout), err(stderr);
  TakeoverSite site;
  site.server = parser.value(server);
  site.dvrs = parser.value(dvrs).toInt();
  site.leaseSeconds = parser.value(lease).toInt();
  site.folder = parser.value(folder);
  const int roundCount = parser.value(rounds).toInt();
  // toInt gives 0 for text that is no number, so "--dvrs abc" or "--rounds abc" fails the lower
  // bound of 1 without a check of its own.
  if (site.server.isEmpty() || site.dvrs < 1 || site.dvrs > 1000 || roundCount < 1 || roundCount > 100 ||
      site.leaseSeconds < 0 || site.leaseSeconds > 3600) {
    err << "vistrand-takeover: --server (or VISTRAND_TEST_PG) names the PostgreSQL server; --dvrs takes 1 to "
           "1000, --rounds 1 to 100, --lease 0 to 3600"
        << Qt::endl;
    return vistrand::kExitUsage;
  }
  // The environment variable, when set and not empty, replaces the path of the host program built
  // in as the macro of the same name.
  const QString program = qEnvironmentVariableIsEmpty("VISTRAND_PROGRAM")
                              ? QStringLiteral(VISTRAND_PROGRAM)
                              : qEnvironmentVariable("VISTRAND_PROGRAM");
  // Qt::endl flushes, so the folder is on the screen while the run is still going.
  out << "vistrand-takeover: hosts in " << site.folder << Qt::endl;
  const TakeoverFigures figures = TakeoverRun(site, program, roundCount).Run();
  out << TakeoverFiguresText(figures);
  // The figures are printed even when the run went wrong; only a note makes the exit code 1.
  return figures.note.isEmpty() ? 0 : 1;
}
