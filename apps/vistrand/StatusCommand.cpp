/*
 * Fetches one JSON document from the service's local socket and prints it as indented JSON or as
 * plain lines. The socket path is checked before connecting and the program behind it before a
 * byte is read; then the answer is read up to a limit and parsed. Each stage that fails has its
 * own message, and the exit status tells a stopped service from an unknown status. The printing
 * helpers read fields with Qt's defaults, so an absent one shows as "-", 0 or empty text instead
 * of failing.
 */
#include "StatusCommand.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QTextStream>

#include "StatusHostsLine.h"
#include "foundation/ProgramFolder.h"
#include "foundation/ProgramFolderLock.h"
#include "foundation/ToolCommandLine.h"
#include "host/watch/SiteStatusServer.h"
#include "host/watch/StatusSocketTrust.h"

namespace vistrand::app {
namespace {

const char kUsage[] =
    "usage: vistrand status [--json]\n"
    "Exit status: 0 every DVR logged in, 1 not every one, 3 the service is not running, 4 the status is "
    "unknown\n"
    "(the socket refused this user: run as the service user).\n";
// Bounds the connection and each single wait for more bytes, not the answer as a whole.
constexpr int kAnswerWaitMs = 3000;
// As an init script's status says them.
constexpr int kExitNotRunning = 3;
constexpr int kExitStatusUnknown = 4;
// 4 MiB, or 4194304 bytes; the read loop stops once the answer is longer.
constexpr qint64 kMaxAnswerBytes = 4 * 1024 * 1024;

// An absent, null or malformed time becomes an invalid QDateTime and shows as "-". A valid one is
// shown in local time: 09:30:00Z reads 10:30:00 where the zone is one hour ahead.
QString TimeText(const QJsonValue& value) {
  const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODate);
  return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                        : QStringLiteral("-");
}

// Only a JSON number counts, rounded to whole seconds: 12.6 gives "13 s", null gives "-".
QString Seconds(const QJsonValue& value) {
  return value.isDouble() ? QString::number(value.toDouble(), 'f', 0) + QStringLiteral(" s")
                          : QStringLiteral("-");
}

QString DvrLine(const QJsonObject& dvr) {
  QString state = dvr.value(u"state").toString();
  const QString failure = dvr.value(u"failure").toString();
  // The failure goes behind the state word, so the prefix tests below still match: "retrying" with
  // the failure "timeout" becomes "retrying (timeout), next attempt ...".
  if (!failure.isEmpty()) state += QStringLiteral(" (") + failure + u')';
  if (state.startsWith(u"retrying") || state.startsWith(u"standby"))
    state += QStringLiteral(", next attempt ") + TimeText(dvr.value(u"next_attempt"));
  const QString login = dvr.value(u"login").toString();
  const QString holder = dvr.value(u"login_holder").toString();
  const QString eventType = dvr.value(u"last_event_type").toString();
  // The eight texts fill %1 to %8 in one call; each arg() after it takes the lowest marker left,
  // so the two counts must follow in this order.
  return QStringLiteral(
             "%1  %2  %3  %4 since %5  login %6 held by %7  last event %8  reconnects today %9  "
             "workstations %10")
      .arg(dvr.value(u"id").toString(), dvr.value(u"name").toString(), dvr.value(u"address").toString(),
           state, TimeText(dvr.value(u"since")), login.isEmpty() ? QStringLiteral("-") : login,
           holder.isEmpty() ? QStringLiteral("-") : holder,
           eventType.isEmpty() ? QStringLiteral("-")
                               : TimeText(dvr.value(u"last_event_time")) + u' ' + eventType)
      .arg(dvr.value(u"reconnects_today").toInt())
      .arg(dvr.value(u"workstations").toInt());
}

// Which server the service writes to: a PostgreSQL server's address and whether it is the
// primary, or the SQLite file.
QString DatabaseServerLine(const QJsonObject& database) {
  const QJsonObject server = database.value(u"server").toObject();
  // An absent "server" value also converts to an empty object, so both cases read as no server
  // reached.
  if (server.isEmpty()) return QStringLiteral("host database server: none reached yet");
  const QString role = server.value(u"role").toString();
  if (role == u"file")
    return QStringLiteral("host database file: %1 since %2")
        .arg(server.value(u"address").toString(), TimeText(server.value(u"since")));
  return QStringLiteral("host database server: %1, %2 since %3")
      .arg(server.value(u"address").toString(), role, TimeText(server.value(u"since")));
}

void PrintLines(const QJsonObject& document, QTextStream& out) {
  for (const QJsonValue& dvr : document.value(u"dvrs").toArray()) out << DvrLine(dvr.toObject()) << '\n';
  const QJsonObject outbox = document.value(u"outbox").toObject();
  out << "outbox: " << outbox.value(u"depth").toInteger() << " rows waiting, oldest "
      << Seconds(outbox.value(u"oldest_age_seconds")) << ", " << outbox.value(u"dead_letters").toInteger()
      << " dead letters\n";
  out << "journal: " << outbox.value(u"journal").toString() << ", "
      << outbox.value(u"not_durable").toInteger() << " rows held in memory, "
      << outbox.value(u"lost").toInteger() << " rows lost\n";
  const QJsonObject database = document.value(u"host_database").toObject();
  out << "host database: " << database.value(u"state").toString() << " since "
      << TimeText(database.value(u"since"));
  const QString failure = database.value(u"last_failure").toString();
  // The document may still carry the last failure after the database is connected again, so it is
  // shown only in the other states.
  if (database.value(u"state").toString() != u"connected" && !failure.isEmpty())
    out << " (" << failure << ')';
  out << '\n' << DatabaseServerLine(database) << '\n';
  // An empty text means the document has no hosts to report, and the line is left out.
  if (const QString hosts = StatusHostsLine(document.value(u"hosts").toObject()); !hosts.isEmpty())
    out << hosts << '\n';
  out << Qt::flush;
}

}  // namespace

int StatusCommand(const QStringList& arguments) {
  QTextStream out(stdout), err(stderr);
  // True only when --json is the sole argument; together with anything else it ends in the usage.
  const bool json = arguments == QStringList{QStringLiteral("--json")};
  if (AsksForHelp(arguments)) {
    out << kUsage;
    return 0;
  }
  if (!arguments.isEmpty() && !json) {
    err << kUsage;
    return kExitUsage;
  }
  const QString path = host::StatusSocketPath();
  if (const auto fault = host::StatusSocketPathFault(path)) {
    err << "vistrand: " << *fault << Qt::endl;
    return kExitStatusUnknown;
  }
  QLocalSocket socket;
  // Caps what the socket buffers at one byte over the limit, so a single read can already show
  // that an answer is too long. The loop reads on only at or below the limit, so the answer never
  // exceeds 8388609 bytes.
  socket.setReadBufferSize(kMaxAnswerBytes + 1);
  // Read-only, as no request is sent: the service answers the connection itself.
  socket.connectToServer(path, QIODevice::ReadOnly);
  if (!socket.waitForConnected(kAnswerWaitMs)) {
    // The socket is the service user's alone: another user is refused, which is not "not running".
    if (socket.error() == QLocalSocket::SocketAccessError) {
      err << "vistrand: permission denied: run as the service user (sudo -u vistrand vistrand status); "
          << path << " is not this user's" << Qt::endl;
      return kExitStatusUnknown;
    }
    err << "vistrand: not running: no running service answers on " << path << " (" << socket.errorString()
        << ')' << Qt::endl;
    return kExitNotRunning;
  }
  const std::optional<pid_t> holder = ProgramFolderLockHolder(ProgramFolder());
  // The peer is compared with the process that holds the folder lock, before anything it sends is
  // read. Without a holder the check gets no process ID to compare.
  if (const auto fault = host::StatusPeerFault(socket.socketDescriptor(),
                                               holder ? std::optional<qint64>(*holder) : std::nullopt)) {
    err << "vistrand: the program at " << path << " is not the service, refused: " << *fault << Qt::endl;
    return kExitStatusUnknown;
  }
  QByteArray answer;
  // Ends at a closing newline, above the size limit, or when a wait fails through time-out or
  // disconnection. Whatever has arrived by then goes to the parser.
  while (!answer.endsWith('\n') && answer.size() <= kMaxAnswerBytes) {
    // Bytes already buffered are taken first, because waitForReadyRead() waits for new data and
    // could spend the full three seconds beside a complete answer.
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(kAnswerWaitMs)) break;
    answer += socket.readAll();
  }
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(answer, &parseError);
  // An empty or cut-off answer ends here as well, so a service that stays silent gives the unknown
  // status, not "not running".
  if (!document.isObject()) {
    err << "vistrand: the service at " << path << " gave no status document (" << parseError.errorString()
        << ')' << Qt::endl;
    return kExitStatusUnknown;
  }
  if (json)
    out << document.toJson(QJsonDocument::Indented);
  else
    PrintLines(document.object(), out);
  out.flush();
  // 0 while every DVR is logged in here or served by a live holder elsewhere (a healthy standby).
  return document.object().value(u"all_served").toBool() ? 0 : 1;
}

}  // namespace vistrand::app
