#include "components/socketserver/WorkstationSocket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <cerrno>

namespace vistrand {
namespace {

// What one pass of a lingering socket reads and throws away at most, so that a
// peer that keeps sending cannot hold the loop.
constexpr int kDiscardReadsPerPass = 16;

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

WorkstationSocket::WorkstationSocket(int descriptor, QObject* parent)
    : WorkstationLink(parent),
      descriptor_(descriptor),
      readNotifier_(descriptor, QSocketNotifier::Read, this),
      writeNotifier_(descriptor, QSocketNotifier::Write, this) {
  ::fcntl(descriptor_, F_SETFL, ::fcntl(descriptor_, F_GETFL) | O_NONBLOCK);
  // Replies and events are small writes: none may wait for the acknowledgement of the one before.
  const int on = 1;
  ::setsockopt(descriptor_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(descriptor_, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
    const QHostAddress address(reinterpret_cast<const sockaddr*>(&peer));
    peerAddress_ = address.toString();
    if (peer.ss_family == AF_INET)
      peerPort_ = ntohs(reinterpret_cast<const sockaddr_in&>(peer).sin_port);
    else if (peer.ss_family == AF_INET6)
      peerPort_ = ntohs(reinterpret_cast<const sockaddr_in6&>(peer).sin6_port);
  }
  writeNotifier_.setEnabled(false);
  connect(&readNotifier_, &QSocketNotifier::activated, this, &WorkstationSocket::OnReadable);
  connect(&writeNotifier_, &QSocketNotifier::activated, this, &WorkstationSocket::OnWritable);
  lingerTimer_.setSingleShot(true);
  connect(&lingerTimer_, &QTimer::timeout, this, &WorkstationSocket::EndLinger);
}

WorkstationSocket::~WorkstationSocket() { CloseDescriptor(); }

qsizetype WorkstationSocket::Read(char* into, qsizetype capacity) {
  if (!IsOpen() || lingering_) return 0;
  while (true) {
    const ssize_t count = ::recv(descriptor_, into, std::size_t(capacity), MSG_DONTWAIT);
    if (count > 0) return count;
    if (count < 0 && errno == EINTR) continue;
    if (count == 0 || !WouldBlock(errno)) SetGone();
    return 0;
  }
}

void WorkstationSocket::Write(QByteArrayView bytes) {
  if (!IsOpen() || finishedOutput_ || bytes.isEmpty()) return;
  qsizetype sent = 0;
  if (output_.isEmpty()) {
    while (sent < bytes.size()) {
      const ssize_t count = ::send(descriptor_, bytes.data() + sent, std::size_t(bytes.size() - sent),
                                   MSG_NOSIGNAL | MSG_DONTWAIT);
      if (count > 0) {
        sent += count;
        continue;
      }
      if (count < 0 && errno == EINTR) continue;
      if (count < 0 && WouldBlock(errno)) break;
      SetGone();
      return;
    }
  }
  if (sent == bytes.size()) return;
  output_.append(bytes.data() + sent, bytes.size() - sent);
  writeNotifier_.setEnabled(true);
}

void WorkstationSocket::SetReading(bool on) {
  if (IsOpen() && !lingering_) readNotifier_.setEnabled(on);
}

void WorkstationSocket::OnReadable() {
  if (!lingering_) {
    emit readyRead();
    return;
  }
  char discard[4096];
  for (int pass = 0; pass < kDiscardReadsPerPass; ++pass) {
    const ssize_t count = ::recv(descriptor_, discard, sizeof discard, MSG_DONTWAIT);
    if (count > 0) continue;
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && WouldBlock(errno)) return;
    if (count == 0 && !output_.isEmpty()) {
      // The peer ended its side but may still read: the rest of the output goes first.
      peerEnded_ = true;
      readNotifier_.setEnabled(false);
      return;
    }
    EndLinger();
    return;
  }
}

void WorkstationSocket::OnWritable() { Flush(); }

void WorkstationSocket::Flush() {
  while (IsOpen() && !output_.isEmpty()) {
    const ssize_t count =
        ::send(descriptor_, output_.constData(), std::size_t(output_.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (count > 0) {
      output_.remove(0, count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && WouldBlock(errno)) return;
    SetGone();
    return;
  }
  if (!IsOpen()) return;
  writeNotifier_.setEnabled(false);
  if (!lingering_ || finishedOutput_) return;
  if (peerEnded_) {
    EndLinger();
    return;
  }
  finishedOutput_ = true;
  ::shutdown(descriptor_, SHUT_WR);
}

void WorkstationSocket::SetGone() {
  if (gone_) return;
  gone_ = true;
  output_.clear();
  readNotifier_.setEnabled(false);
  writeNotifier_.setEnabled(false);
  if (lingering_) {
    EndLinger();
    return;
  }
  // From the event loop: the caller of Read or Write goes on with a socket whose state it knows.
  QMetaObject::invokeMethod(
      this, [this] { emit peerGone(); }, Qt::QueuedConnection);
}

void WorkstationSocket::Abort() {
  CloseDescriptor();
  deleteLater();
}

void WorkstationSocket::CloseAfterOutput(int lingerMs) {
  if (!QCoreApplication::instance() || !IsOpen()) {
    Abort();
    return;
  }
  lingering_ = true;
  setParent(QCoreApplication::instance());
  lingerTimer_.start(lingerMs);
  Flush();
}

void WorkstationSocket::EndLinger() {
  CloseDescriptor();
  deleteLater();
}

void WorkstationSocket::CloseDescriptor() {
  lingerTimer_.stop();
  if (descriptor_ < 0) return;
  // Off the dispatcher before the number can be another descriptor's.
  readNotifier_.setEnabled(false);
  writeNotifier_.setEnabled(false);
  ::close(descriptor_);
  descriptor_ = -1;
}

}  // namespace vistrand
