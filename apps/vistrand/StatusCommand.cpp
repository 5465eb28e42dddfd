#include "StatusCommand.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QTextStream>

#include "host/watch/SiteStatusServer.h"
#include "host/watch/StatusSocketTrust.h"

namespace vistrand::app {
namespace {

constexpr int kAnswerWaitMs = 3000;
constexpr qint64 kMaxAnswerBytes = 4 * 1024 * 1024;

QString TimeText(const QJsonValue& value) {
  const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODate);
  return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                        : QStringLiteral("-");
}

QString Seconds(const QJsonValue& value) {
  return value.isDouble() ? QString::number(value.toDouble(), 'f', 0) + QStringLiteral(" s")
                          : QStringLiteral("-");
}

QString DvrLine(const QJsonObject& dvr) {
  QString state = dvr.value(u"state").toString();
  const QString failure = dvr.value(u"failure").toString();
  if (!failure.isEmpty()) state += QStringLiteral(" (") + failure + u')';
  if (state.startsWith(u"retrying"))
    state += QStringLiteral(", next attempt ") + TimeText(dvr.value(u"next_attempt"));
  const QString login = dvr.value(u"login").toString();
  const QString holder = dvr.value(u"login_holder").toString();
  const QString eventType = dvr.value(u"last_event_type").toString();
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

void PrintLines(const QJsonObject& document, QTextStream& out) {
  for (const QJsonValue& dvr : document.value(u"dvrs").toArray()) out << DvrLine(dvr.toObject()) << '\n';
  const QJsonObject outbox = document.value(u"outbox").toObject();
  out << "outbox: " << outbox.value(u"depth").toInteger() << " rows waiting, oldest "
      << Seconds(outbox.value(u"oldest_age_seconds")) << ", " << outbox.value(u"dead_letters").toInteger()
      << " dead letters\n";
  const QJsonObject database = document.value(u"host_database").toObject();
  out << "host database: " << database.value(u"state").toString() << " since "
      << TimeText(database.value(u"since"));
  const QString failure = database.value(u"last_failure").toString();
  if (database.value(u"state").toString() != u"connected" && !failure.isEmpty())
    out << " (" << failure << ')';
  out << Qt::endl;
}

}  // namespace

int StatusCommand(const QStringList& arguments) {
  QTextStream out(stdout), err(stderr);
  const bool json = arguments == QStringList{QStringLiteral("--json")};
  if (!arguments.isEmpty() && !json) {
    err << "usage: vistrand status [--json]" << Qt::endl;
    return 2;
  }
  const QString path = host::StatusSocketPath();
  if (const auto fault = host::StatusSocketPathFault(path)) {
    err << "vistrand: " << *fault << Qt::endl;
    return 2;
  }
  QLocalSocket socket;
  socket.setReadBufferSize(kMaxAnswerBytes + 1);
  socket.connectToServer(path, QIODevice::ReadOnly);
  if (!socket.waitForConnected(kAnswerWaitMs)) {
    err << "vistrand: no running service answers on " << path << " (" << socket.errorString() << ')'
        << Qt::endl;
    return 2;
  }
  if (const auto fault = host::StatusPeerFault(socket.socketDescriptor())) {
    err << "vistrand: the program at " << path << " is not the service, refused: " << *fault << Qt::endl;
    return 2;
  }
  QByteArray answer;
  while (!answer.endsWith('\n') && answer.size() <= kMaxAnswerBytes) {
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(kAnswerWaitMs)) break;
    answer += socket.readAll();
  }
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(answer, &parseError);
  if (!document.isObject()) {
    err << "vistrand: the service at " << path << " gave no status document (" << parseError.errorString()
        << ')' << Qt::endl;
    return 2;
  }
  if (json)
    out << document.toJson(QJsonDocument::Indented);
  else
    PrintLines(document.object(), out);
  out.flush();
  return document.object().value(u"all_logged_in").toBool() ? 0 : 1;
}

}  // namespace vistrand::app
