/*
 * Drives the PostgreSQL command line programs to make, stop, kill and promote the two servers, and
 * asks the servers themselves through libpq whether a step has taken effect. The constructor does
 * not throw: it stops at the first failure and leaves the reason in unavailable_ or problem_, so
 * these must be looked at before the pair is used. Run() starts the programs and gathers their
 * output for Logs(), and started_ tells the destructor which servers to stop.
 */
#include "support/PostgresReplicaPair.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "client/EventWait.h"

namespace vistrand::test {
namespace {

// The newest installed server's programs, as scripts/test finds them.
QString PostgresPrograms() {
  if (const QString named = qEnvironmentVariable("VISTRAND_TEST_PG_BIN"); !named.isEmpty()) return named;
  QStringList versions =
      QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  // Numeric order compares the numbers and not their digits: as plain text "9.6" sorts after "16"
  // and would be taken as the newest.
  QCollator numeric;
  numeric.setNumericMode(true);
  std::sort(versions.begin(), versions.end(), numeric);
  return versions.isEmpty() ? QString() : QStringLiteral("/usr/lib/postgresql/") + versions.last() + "/bin";
}

}  // namespace

PostgresReplicaPair::PostgresReplicaPair() : bin_(PostgresPrograms()) {
  if (bin_.isEmpty() || !QFile::exists(bin_ + QStringLiteral("/initdb")) ||
      !QFile::exists(bin_ + QStringLiteral("/pg_basebackup"))) {
    unavailable_ = QStringLiteral(
        "no PostgreSQL server programs (initdb, pg_basebackup) in /usr/lib/postgresql/*/bin "
        "or VISTRAND_TEST_PG_BIN");
    return;
  }
  if (!folder_.isValid() || primaryPort() == 0 || standbyPort() == 0) {
    problem_ = QStringLiteral("no temporary folder or no free loopback port for the replica pair");
    return;
  }
  // The server refuses to run as root: its folders are the postgres user's.
  asPostgres_ = ::geteuid() == 0;
  // The temporary folder is open to its owner alone, so it must change hands before initdb, run as
  // postgres, can create anything in it.
  if (asPostgres_) {
    const passwd* postgres = ::getpwnam("postgres");
    if (!postgres ||
        ::chown(folder_.path().toLocal8Bit().constData(), postgres->pw_uid, postgres->pw_gid) != 0) {
      problem_ = QStringLiteral("running as root without a postgres user to run the servers as");
      return;
    }
  }
  const QString port = QString::number(primaryPort());
  // The order matters and the chain ends at the first failure: pg_basebackup copies from a running
  // primary, and its -R writes the settings that make the copy start as a standby of that primary.
  if (!Run(bin_ + QStringLiteral("/initdb"),
           {QStringLiteral("-D"), dataOf("primary"), QStringLiteral("-A"), QStringLiteral("trust"),
            QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("--no-sync")}) ||
      !Start(dataOf("primary"), primaryPort(), QStringLiteral(" -c synchronous_standby_names='*'")) ||
      !Run(bin_ + QStringLiteral("/pg_basebackup"),
           {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), port,
            QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-D"), dataOf("standby"),
            QStringLiteral("-R"), QStringLiteral("-X"), QStringLiteral("stream"),
            QStringLiteral("--checkpoint=fast"), QStringLiteral("--no-sync")}) ||
      !StartStandby()) {
    problem_ = QStringLiteral("the replica pair could not be made:\n") + Logs();
    return;
  }
  // Commits wait for the standby from here on.
  if (!ws::WaitUntil(
          [&] {
            // A failed query gives no value, which does not equal "1", so the wait simply goes on
            // until the standby is synchronous or 30 seconds have passed.
            return ValueOn(primaryPort(),
                           QStringLiteral(
                               "SELECT count(*) FROM pg_stat_replication WHERE sync_state = 'sync'")) ==
                   QStringLiteral("1");
          },
          30000))
    problem_ = QStringLiteral("the standby did not follow the primary:\n") + Logs();
}

PostgresReplicaPair::~PostgresReplicaPair() {
  // The list may still name servers that a test has already stopped; pg_ctl then fails, and the
  // result is ignored. An immediate stop skips the clean shutdown, which the data does not need:
  // folder_ is a member and is removed after this body has run.
  for (const QString& data : started_)
    Run(bin_ + QStringLiteral("/pg_ctl"),
        {QStringLiteral("-D"), data, QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"),
         QStringLiteral("stop")},
        30000);
}

QString PostgresReplicaPair::dataOf(const char* name) const {
  return folder_.filePath(QString::fromLatin1(name));
}

QString PostgresReplicaPair::connectionString() const {
  // Hosts and ports pair up by position. libpq passes over a server that is still in recovery, so
  // the same string leads to the primary before a promotion and to the standby after it.
  return QStringLiteral(
             "host=127.0.0.1,127.0.0.1 port=%1,%2 dbname=postgres user=postgres "
             "target_session_attrs=read-write")
      .arg(primaryPort())
      .arg(standbyPort());
}

QString PostgresReplicaPair::serverString(quint16 port) const {
  return QStringLiteral("host=127.0.0.1 port=%1 dbname=postgres user=postgres connect_timeout=5").arg(port);
}

// True only when the program started, ended within the time and returned 0.
bool PostgresReplicaPair::Run(const QString& program, const QStringList& arguments, int timeoutMs) {
  QProcess process;
  process.setWorkingDirectory(folder_.path());
  process.setProcessChannelMode(QProcess::MergedChannels);
  // The "--" ends runuser's own options, so that those of the program are passed on untouched.
  if (asPostgres_)
    process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                                         QStringLiteral("--"), program} +
                                                 arguments);
  else
    process.start(program, arguments);
  const bool ended = process.waitForFinished(timeoutMs);
  // Kept on failure too, since Logs() is what explains it.
  said_ += QFileInfo(program).fileName() + u' ' + arguments.join(u' ') + QStringLiteral(":\n") +
           QString::fromLocal8Bit(process.readAll());
  return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool PostgresReplicaPair::Start(const QString& data, quint16 port, const QString& extraOptions) {
  // As scripts/test runs its server: loopback only, its socket in the pair's folder, no fsync.
  const QString options =
      QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(port).arg(folder_.path()) +
      extraOptions;
  // Noted before the start, because pg_ctl can give up waiting while the server still comes up,
  // and the destructor must stop that one as well. The check keeps a restarted standby from being
  // listed twice.
  if (!started_.contains(data)) started_ << data;
  return Run(bin_ + QStringLiteral("/pg_ctl"),
             {QStringLiteral("-D"), data, QStringLiteral("-l"), data + QStringLiteral(".log"),
              QStringLiteral("-w"), QStringLiteral("-o"), options, QStringLiteral("start")});
}

bool PostgresReplicaPair::EndPrimary(End how) {
  const QString data = dataOf("primary");
  if (how == End::Stop)
    return Run(bin_ + QStringLiteral("/pg_ctl"),
               {QStringLiteral("-D"), data, QStringLiteral("-m"), QStringLiteral("fast"),
                QStringLiteral("-w"), QStringLiteral("stop")});
  // The postmaster's PID is the first line of its pid file; its children end when they find it gone.
  QFile pidFile(data + QStringLiteral("/postmaster.pid"));
  if (!pidFile.open(QIODevice::ReadOnly)) return false;
  const pid_t pid = static_cast<pid_t>(pidFile.readLine().trimmed().toLongLong());
  // An empty or unreadable first line gives 0, and kill() with 0 would signal the test's own
  // process group, so such values are turned away first.
  if (pid <= 0 || ::kill(pid, SIGKILL) != 0) return false;
  started_.removeAll(data);
  // Signal 0 delivers nothing and just asks whether the process exists; it fails once the PID is
  // gone.
  return ws::WaitUntil([&] { return ::kill(pid, 0) != 0; }, 10000);
}

// While the standby is down, commits on the primary have nobody to confirm them and wait. The
// folder stays in started_, so StartStandby() can bring the server back.
bool PostgresReplicaPair::StopStandby() {
  return Run(bin_ + QStringLiteral("/pg_ctl"),
             {QStringLiteral("-D"), dataOf("standby"), QStringLiteral("-m"), QStringLiteral("fast"),
              QStringLiteral("-w"), QStringLiteral("stop")});
}

bool PostgresReplicaPair::StartStandby() { return Start(dataOf("standby"), standbyPort(), {}); }

bool PostgresReplicaPair::PromoteStandby() {
  return Run(bin_ + QStringLiteral("/pg_ctl"),
             {QStringLiteral("-D"), dataOf("standby"), QStringLiteral("-w"), QStringLiteral("promote")}) &&
         ws::WaitUntil(
             [&] {
               // "f" is how PostgreSQL writes false as text: the server has left recovery and
               // takes writes.
               return ValueOn(standbyPort(), QStringLiteral("SELECT pg_is_in_recovery()")) ==
                      QStringLiteral("f");
             },
             30000);
}

// Opens a connection of its own for each call, so it also works right after a server was restarted
// or promoted. An SQL NULL comes back as an empty string and not as no value.
std::optional<QString> PostgresReplicaPair::ValueOn(quint16 port, const QString& sql) const {
  PGconn* conn = PQconnectdb(serverString(port).toUtf8().constData());
  std::optional<QString> value;
  if (PQstatus(conn) == CONNECTION_OK) {
    PGresult* result = PQexec(conn, sql.toUtf8().constData());
    // The value is copied into a QString here because PQclear frees the memory it points to.
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0)
      value = QString::fromUtf8(PQgetvalue(result, 0, 0));
    PQclear(result);
  }
  // Needed after a failed connection too, since PQconnectdb hands out an object to free in that
  // case as well.
  PQfinish(conn);
  return value;
}

QString PostgresReplicaPair::Logs() const {
  QString logs = said_;
  for (const char* name : {"primary", "standby"}) {
    QFile log(dataOf(name) + QStringLiteral(".log"));
    // A server that was never started has no log file and is left out.
    if (log.open(QIODevice::ReadOnly))
      logs += QStringLiteral("--- ") + QString::fromLatin1(name) + QStringLiteral(".log:\n") +
              QString::fromLocal8Bit(log.readAll());
  }
  return logs;
}

}  // namespace vistrand::test
