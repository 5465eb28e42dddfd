/*
 * Carries one `vistrand db outbox` command to the running service and its result back. In the
 * service, serve() reads the request on the event loop and posts it to worker_, where Act() runs
 * it; the answer returns to the event loop through guard_, which drops it if the server is gone.
 * busy_ is read and changed on the event loop only, so it needs no lock.
 * AskServiceForOutboxAction() is the other end, a blocking client that checks the path and then
 * the peer before it sends anything.
 */
#include "host/watch/OutboxControlServer.h"

#include <unistd.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "foundation/FailureTrap.h"
#include "foundation/Log.h"
#include "foundation/ProgramFolder.h"
#include "host/OutboxActions.h"
#include "host/watch/StatusSocketTrust.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/outbox/AlarmOutbox.h"

namespace vistrand::host {
namespace {

const QString kHead = QStringLiteral("Vistrand host, OutboxControlServer, ");
constexpr int kRequestDeadlineMs = 2000;
constexpr qint64 kMaxRequestBytes = 8192;
// A list with every waiting row of a full outage is long; an answer past this is refused.
constexpr qint64 kMaxAnswerBytes = 256 * 1024 * 1024;
constexpr int kAnswerWaitMs = 60000;

struct Answer {
  int exitCode = 1;
  QString out;
  QString err;
};

// Runs on the worker thread and turns the two exception types into exit codes: 2 for a command
// line the service does not take, 1 for an action that failed. Text written to out before the
// exception stays in the answer beside err.
Answer Act(const QStringList& arguments) {
  Answer answer;
  QTextStream out(&answer.out);
  try {
    answer.exitCode = RunOutboxAction(arguments, out, OutboxActionPlace::InTheService);
  } catch (const OutboxUsageError&) {
    answer.exitCode = 2;
    answer.err = QStringLiteral("vistrand db outbox: not a command the service takes: ") +
                 arguments.join(u' ') + u'\n';
  } catch (const Failure& failure) {
    answer.exitCode = 1;
    answer.err = QStringLiteral("vistrand db outbox: ") + failure.description() + u'\n';
  }
  out.flush();
  return answer;
}

}  // namespace

QString OutboxSocketPath() { return JoinPath(ProgramFolder(), QStringLiteral("vistrand-outbox.sock")); }

OutboxControlServer::OutboxControlServer(QObject* parent)
    : QObject(parent), server_(QStringLiteral("outbox socket")), path_(OutboxSocketPath()) {
  connect(&server_, &ListeningSocket::accepted, this, &OutboxControlServer::serve);
}

OutboxControlServer::~OutboxControlServer() {
  for (QObject* child : children()) child->disconnect(this);
  server_.Close();
}

bool OutboxControlServer::listen() {
  // The link check must come before the remove below: removing a symbolic link deletes the link
  // itself, so the fault would never be reported.
  if (const auto fault = StatusSocketPathFault(path_)) {
    LogAlwaysEventFile(kHead + QStringLiteral("listen() ??? ERROR, ") + *fault);
    return false;
  }
  // The folder's lock is this process's: a socket file left here is from a crash.
  QFile::remove(path_);
  if (!server_.ListenLocal(path_, 0600)) {
    LogAlwaysEventFile(kHead + QStringLiteral("listen() ??? ERROR, cannot listen on ") + path_ +
                       QStringLiteral(": ") + server_.ErrorString());
    return false;
  }
  return true;
}

// The client socket is the context object of its timer and handlers, so none of them runs once
// deleteLater has destroyed it.
void OutboxControlServer::serve(int descriptor) {
  auto* client = new QLocalSocket(this);
  if (!client->setSocketDescriptor(descriptor)) {
    ::close(descriptor);
    delete client;
    return;
  }
  connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
  // The deadline covers the request only. Once "answering" is set the timer leaves the connection
  // alone, because the action itself may take longer than 2 s.
  QTimer::singleShot(kRequestDeadlineMs, client, [client] {
    if (!client->property("answering").toBool()) client->abort();
  });
  connect(client, &QLocalSocket::readyRead, client, [this, client] {
    if (client->property("answering").toBool()) return;
    // A readyRead may bring only part of the line. 100 bytes without a newline wait for the rest;
    // 9000 without one are past the 8192 limit and end the connection.
    if (!client->canReadLine()) {
      if (client->bytesAvailable() > kMaxRequestBytes) client->abort();
      return;
    }
    // Text that is not a JSON array parses to an empty one, so arguments stays empty and the
    // request is refused below with exit code 1.
    const QJsonArray request = QJsonDocument::fromJson(client->readLine(kMaxRequestBytes)).array();
    QStringList arguments;
    for (const QJsonValue& argument : request) arguments << argument.toString();
    // Set before any answer or work, so later input on this connection is ignored and it carries
    // one request.
    client->setProperty("answering", true);
    const auto reply = [client](const Answer& answer) {
      const QJsonObject object{{QStringLiteral("exit"), answer.exitCode},
                               {QStringLiteral("out"), answer.out},
                               {QStringLiteral("err"), answer.err}};
      // Compact JSON escapes line breaks inside the texts, so the only raw newline is the last
      // byte, which the client reads up to. disconnectFromServer() lets pending bytes go out
      // before it closes.
      client->write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
      client->disconnectFromServer();
    };
    if (busy_ || arguments.isEmpty()) {
      reply({1,
             {},
             QStringLiteral("vistrand db outbox: the service is answering another request; try again\n")});
      return;
    }
    busy_ = true;
    // Act() stands in the capture list of the reply, so it runs here on the worker thread and not
    // on the event loop. The client may disconnect meanwhile: reply holds a plain pointer to it
    // and may be called only while the QPointer is still set.
    worker_.Post([guard = guard_.Weak(), arguments, reply, client = QPointer(client)] {
      ReplyOnEventLoop(guard, [answer = Act(arguments), reply, client](OutboxControlServer& server) {
        // Cleared even when the client has gone; otherwise every later request would be refused as
        // busy.
        server.busy_ = false;
        // Rows put back wait no longer than the writer's next look.
        if (const std::shared_ptr<AlarmOutbox> outbox = Database().outbox) outbox->WakeWriter();
        if (client) reply(answer);
      });
    });
  });
}

int AskServiceForOutboxAction(QStringList arguments, pid_t servicePid, QTextStream& out, QTextStream& err) {
  // The service's folder and working directory are not the caller's: a file is named whole.
  if (arguments.value(0) == QStringLiteral("backup") && arguments.size() >= 2)
    arguments[1] = QFileInfo(arguments[1]).absoluteFilePath();
  const QString path = OutboxSocketPath();
  const QString who = QStringLiteral("the service (process ") + QString::number(servicePid) +
                      QStringLiteral(") owns the program folder but ");
  if (const auto fault = StatusSocketPathFault(path)) {
    err << "vistrand db outbox: " << *fault << Qt::endl;
    return 1;
  }
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(kRequestDeadlineMs)) {
    err << "vistrand db outbox: " << who << "does not answer on " << path << " (" << socket.errorString()
        << ")" << Qt::endl;
    return 1;
  }
  // Checked before the write, so that the arguments never reach a program that is not the service.
  if (const auto fault = StatusPeerFault(socket.socketDescriptor(), servicePid)) {
    err << "vistrand db outbox: the program at " << path << " is not the service, refused: " << *fault
        << Qt::endl;
    return 1;
  }
  QJsonArray request;
  for (const QString& argument : arguments) request.append(argument);
  socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
  QByteArray answer;
  // The 60 s limit is for each silence, not for the whole answer. An answer cut short by a
  // timeout, a lost connection or the size limit does not parse, so the "exit" check below ends in
  // 1.
  while (!answer.endsWith('\n') && answer.size() <= kMaxAnswerBytes) {
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(kAnswerWaitMs)) break;
    answer += socket.readAll();
  }
  const QJsonObject object = QJsonDocument::fromJson(answer).object();
  if (!object.contains(QStringLiteral("exit"))) {
    err << "vistrand db outbox: " << who << "gave no answer on " << path << Qt::endl;
    return 1;
  }
  // Flushed before err is written, so the two keep their order when both go to one terminal.
  out << object.value(u"out").toString();
  out.flush();
  err << object.value(u"err").toString();
  err.flush();
  return object.value(u"exit").toInt(1);
}

}  // namespace vistrand::host
