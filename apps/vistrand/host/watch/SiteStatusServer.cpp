#include "host/watch/SiteStatusServer.h"

#include <unistd.h>

#include <QJsonDocument>
#include <QLocalSocket>
#include <QTimer>

#include "dvr/DvrStatus.h"
#include "dvr/DvrTable.h"
#include "foundation/Log.h"
#include "foundation/ProgramFolder.h"
#include "host/watch/StatusSocketTrust.h"
#include "watch/SiteWatch.h"

namespace vistrand::host {
namespace {

const QString kHead = QStringLiteral("Vistrand host, SiteStatusServer, ");
// A reader that does not take its answer in this time is dropped.
constexpr int kAnswerDeadlineMs = 2000;
constexpr int kMaxReaders = 16;

}  // namespace

QString StatusSocketPath() { return JoinPath(ProgramFolder(), QStringLiteral("vistrand-status.sock")); }

SiteStatusServer::SiteStatusServer(QObject* parent) : QObject(parent), path_(StatusSocketPath()) {
  connect(&server_, &ListeningSocket::accepted, this, &SiteStatusServer::serve);
}

SiteStatusServer::~SiteStatusServer() {
  // The readers are this object's children; they go with it, without counting down here.
  for (QObject* child : children()) child->disconnect(this);
  server_.Close();  // removes the socket file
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
  if (!server_.ListenLocal(path_, 0600)) {
    LogAlwaysEventFile(kHead + QStringLiteral("listen() ??? ERROR, cannot listen on ") + path_ +
                       QStringLiteral(": ") + server_.ErrorString());
    return false;
  }
  return true;
}

void SiteStatusServer::serve(int descriptor) {
  auto* reader = new QLocalSocket(this);
  if (readers_ >= kMaxReaders || !reader->setSocketDescriptor(descriptor)) {
    ::close(descriptor);
    delete reader;
    return;
  }
  ++readers_;
  connect(reader, &QObject::destroyed, this, [this] { --readers_; });
  connect(reader, &QLocalSocket::disconnected, reader, &QObject::deleteLater);
  QTimer::singleShot(kAnswerDeadlineMs, reader, [reader] { reader->abort(); });
  reader->write(QJsonDocument(StatusDocument(WatchedDvrs(), Watch())).toJson(QJsonDocument::Compact) + '\n');
  reader->disconnectFromServer();
}

}  // namespace vistrand::host
