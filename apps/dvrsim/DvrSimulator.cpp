#include "dvrsim/DvrSimulator.h"

#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>

#include "dvrprotocol/DvrElementWriter.h"
#include "dvrprotocol/PasswordMask.h"
#include "dvrsim/DvrSimulatorLink.h"
#include "foundation/Clock.h"

namespace vistrand {
namespace {

// The unit's own time stamp form.
QString UnitTimeStamp() {
  return QLocale::c().toString(CurrentLocalTime(), QStringLiteral("MM/dd/yyyy-HH:mm:ss"));
}

}  // namespace

DvrSimulator::DvrSimulator(DvrSimulatorSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)) {
  connect(&keepAliveTimer_, &QTimer::timeout, this, &DvrSimulator::sendKeepAlives);
  connect(&stormTimer_, &QTimer::timeout, this, &DvrSimulator::sendStormBatch);
}

DvrSimulator::~DvrSimulator() {
  for (DvrSimulatorLink* link : links_) link->disconnect(this);
}

bool DvrSimulator::listen(quint16 port) {
  if (server_) return true;
  const QHostAddress address(settings_.listenAddress);
  if (!address.isLoopback()) {
    note(QStringLiteral("cannot listen: ") + settings_.listenAddress +
         QStringLiteral(" is not a loopback address"));
    return false;
  }
  server_ = new QTcpServer(this);
  connect(server_, &QTcpServer::newConnection, this, &DvrSimulator::onNewConnection);
  if (!server_->listen(address, port_ != 0 ? port_ : port)) {
    note(QStringLiteral("cannot listen: ") + server_->errorString());
    delete std::exchange(server_, nullptr);
    return false;
  }
  port_ = server_->serverPort();
  applyKeepAlive();
  note(QStringLiteral("listening on ") + settings_.listenAddress + u':' + QString::number(port_));
  return true;
}

void DvrSimulator::stopListening() {
  if (server_) {
    server_->close();
    server_->deleteLater();
    server_ = nullptr;
  }
  keepAliveTimer_.stop();
  dropLinks();
  note(QStringLiteral("stopped"));
}

bool DvrSimulator::isListening() const { return server_ != nullptr; }

void DvrSimulator::setKeepAliveMs(int milliseconds) {
  settings_.keepAliveMs = milliseconds;
  applyKeepAlive();
}

void DvrSimulator::applyKeepAlive() {
  if (settings_.keepAliveMs > 0 && server_) {
    keepAliveTimer_.start(settings_.keepAliveMs);
  } else {
    keepAliveTimer_.stop();
  }
}

void DvrSimulator::onNewConnection() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    if (links_.size() >= settings_.maximumLinks) {
      note(QStringLiteral("link refused, ") + QString::number(links_.size()) + QStringLiteral(" links open"));
      socket->abort();
      socket->deleteLater();
      continue;
    }
    auto* link = new DvrSimulatorLink(socket, *this);
    links_.append(link);
    connect(link, &DvrSimulatorLink::ended, this, &DvrSimulator::onLinkEnded);
    note(link->peer() + QStringLiteral(": link opened"));
  }
  applyKeepAlive();
}

void DvrSimulator::onLinkEnded(DvrSimulatorLink* link) {
  links_.removeOne(link);
  note(link->peer() + QStringLiteral(": link ended"));
  link->deleteLater();  // it may still be inside its own handler
}

int DvrSimulator::pollingCount() const {
  int count = 0;
  for (const DvrSimulatorLink* link : links_) count += link->loggedIn() && link->eventPolling() ? 1 : 0;
  return count;
}

int DvrSimulator::reportEvent(const QString& type, int channel, const QString& status) {
  const QString text = DvrElementText(u"EVENT", u"EventPolling") +
                       DvrElementText(u"VS", settings_.logicalName) +
                       DvrElementText(u"CHANNEL", QString::number(channel)) + DvrElementText(u"TYPE", type) +
                       DvrElementText(u"STATUS", status) + DvrElementText(u"TIMESTAMP", UnitTimeStamp());
  int told = 0;
  for (DvrSimulatorLink* link : links_) {
    if (!link->loggedIn() || !link->eventPolling()) continue;
    link->sendLine(text);
    ++told;
  }
  note(QStringLiteral("event ") + text + QStringLiteral(" to ") + QString::number(told) +
       QStringLiteral(" links"));
  return told;
}

void DvrSimulator::startStorm(int perSecond, int seconds, int fieldBytes) {
  stormPerSecond_ = perSecond;
  stormFieldBytes_ = std::max(0, fieldBytes);
  stormStartedMs_ = MonotonicMilliseconds();
  stormEndsMs_ = stormStartedMs_ + qint64(seconds) * 1000;
  stormSent_ = 0;
  if (perSecond <= 0 || seconds <= 0) {
    stormTimer_.stop();
    return;
  }
  stormTimer_.start(kStormBatchMs);
}

void DvrSimulator::sendStormBatch() {
  const qint64 now = std::min(MonotonicMilliseconds(), stormEndsMs_);
  // As many as are due by now: a late timer catches up, the rate holds.
  const qint64 due = (now - stormStartedMs_) * stormPerSecond_ / 1000;
  const int channels = std::max(1, settings_.channels);
  const QString head =
      DvrElementText(u"EVENT", u"EventPolling") + DvrElementText(u"VS", settings_.logicalName);
  const QString stamp = DvrElementText(u"TIMESTAMP", UnitTimeStamp() + QString(stormFieldBytes_, u'9'));
  for (; stormSent_ < due; ++stormSent_) {
    const int channel = int(stormSent_ / 2 % channels) + 1;
    const QString text = head + DvrElementText(u"CHANNEL", QString::number(channel)) +
                         DvrElementText(u"TYPE", u"Alarm") +
                         DvrElementText(u"STATUS", stormSent_ % 2 == 0 ? u"Set" : u"Reset") + stamp;
    for (DvrSimulatorLink* link : links_) {
      if (!link->loggedIn() || !link->eventPolling()) continue;
      if (stormFieldBytes_ > 0 && link->bytesToWrite() >= kStormWaitingBytes) continue;
      link->sendLine(text);
    }
  }
  if (now >= stormEndsMs_) {
    stormTimer_.stop();
    note(QStringLiteral("storm ended, ") + QString::number(stormSent_) + QStringLiteral(" reports"));
  }
}

void DvrSimulator::sendToAll(const QString& text) {
  for (DvrSimulatorLink* link : links_) link->sendLine(text);
}

void DvrSimulator::floodAll(qsizetype bytes) {
  const QByteArray flood(bytes, 'x');
  for (DvrSimulatorLink* link : links_) link->sendBytes(flood);
}

void DvrSimulator::dropLinks() {
  const QList<DvrSimulatorLink*> links = links_;
  for (DvrSimulatorLink* link : links) link->drop();
}

void DvrSimulator::sendKeepAlives() {
  if (faults_.silent) return;
  const QString text = DvrElementText(u"RESPONSE", u"TimeStamp") +
                       DvrElementText(u"VS", settings_.logicalName) +
                       DvrElementText(u"TIMESTAMP", UnitTimeStamp());
  for (DvrSimulatorLink* link : links_) {
    if (link->loggedIn()) link->sendLine(text);
  }
}

int DvrSimulator::loggedInCount() const {
  int count = 0;
  for (const DvrSimulatorLink* link : links_) count += link->loggedIn() ? 1 : 0;
  return count;
}

void DvrSimulator::countLogIn(const QString& user) {
  int withUser = 0;
  for (const DvrSimulatorLink* link : links_) withUser += link->loggedIn() && link->user() == user ? 1 : 0;
  mostPerLogin_ = std::max(mostPerLogin_, withUser);
}

void DvrSimulator::recordRequest(const QString& text, const QString& peer) {
  const QString masked = MaskPasswordElements(text);
  requests_.append(masked);
  if (requests_.size() > kKeptRequests) requests_.removeFirst();
  note(peer + QStringLiteral(" <- ") + masked);
  emit requestReceived(text);
}

void DvrSimulator::note(const QString& line) {
  emit noted(settings_.logicalName + QStringLiteral(": ") + line);
}

}  // namespace vistrand
