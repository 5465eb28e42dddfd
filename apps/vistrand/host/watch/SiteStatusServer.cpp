#include "host/watch/SiteStatusServer.h"

#include <QFile>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QTimer>

#include "foundation/Log.h"
#include "foundation/ProgramFolder.h"
#include "foundation/watch/SiteWatch.h"
#include "foundation/watch/StatusDocument.h"
#include "host/watch/StatusSocketTrust.h"

namespace vistrand::host {
namespace {

const QString kHead = QStringLiteral("Vistrand host, SiteStatusServer, ");
// A reader that does not take its answer in this time is dropped.
constexpr int kAnswerDeadlineMs = 2000;
constexpr int kMaxReaders = 16;

}  // namespace

QString StatusSocketPath() { return JoinPath(ProgramFolder(), QStringLiteral("vistrand-status.sock")); }

SiteStatusServer::SiteStatusServer(QObject* parent) : QObject(parent), path_(StatusSocketPath()) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  server_.setMaxPendingConnections(kMaxReaders);
  connect(&server_, &QLocalServer::newConnection, this, &SiteStatusServer::serve);
}

SiteStatusServer::~SiteStatusServer() {
  if (server_.isListening()) server_.close();  // removes the socket file
}

bool SiteStatusServer::listen() {
  if (const auto fault = StatusSocketPathFault(path_)) {
    // Probing it would reach whatever it points at, and readers would be sent there.
    LogAlwaysEventFile(kHead + QStringLiteral("listen() ??? ERROR, ") + *fault);
    return false;
  }
  {
    // A socket file that no one answers on is left from a crash: it goes.
    QLocalSocket probe;
    probe.connectToServer(path_);
    if (probe.waitForConnected(200)) {
      LogAlwaysEventFile(kHead + QStringLiteral("listen() ??? ERROR, another running service answers on ") +
                         path_ + QStringLiteral(", vistrand status reaches that one"));
      return false;
    }
  }
  QLocalServer::removeServer(path_);
  if (!server_.listen(path_)) {
    LogAlwaysEventFile(kHead + QStringLiteral("listen() ??? ERROR, cannot listen on ") + path_ +
                       QStringLiteral(": ") + server_.errorString());
    return false;
  }
  QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
  return true;
}

void SiteStatusServer::serve() {
  while (QLocalSocket* reader = server_.nextPendingConnection()) {
    connect(reader, &QLocalSocket::disconnected, reader, &QObject::deleteLater);
    QTimer::singleShot(kAnswerDeadlineMs, reader, [reader] { reader->abort(); });
    reader->write(QJsonDocument(StatusDocument(Watch())).toJson(QJsonDocument::Compact) + '\n');
    reader->disconnectFromServer();
  }
}

}  // namespace vistrand::host
