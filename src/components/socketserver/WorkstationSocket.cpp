#include "components/socketserver/WorkstationSocket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <algorithm>
#include <cerrno>

namespace vistrand {
namespace {

// What one pass of a lingering socket reads and throws away at most, so that a
// peer that keeps sending cannot hold the loop.
constexpr int kDiscardReadsPerPass = 16;

// Records handed to the kernel in one call at most.
constexpr std::size_t kRecordsPerSend = 256;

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

WorkstationSocket::~WorkstationSocket() {
  SendUnsentPass();
  CloseDescriptor();
}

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

void WorkstationSocket::Write(const QByteArray& bytes) {
  if (!Queue(bytes)) return;
  if (!writeNotifier_.isEnabled()) Flush();  // after a refusal the write notifier sends it, in order
}

void WorkstationSocket::WriteAtEndOfPass(const QByteArray& bytes) {
  if (!Queue(bytes) || writeNotifier_.isEnabled()) return;
  if (outputBytes_ >= kCoalesceBytes || !QCoreApplication::instance()) {
    Flush();
    return;
  }
  if (flushPosted_) return;
  flushPosted_ = true;
  // Posted: the dispatcher sends it at the start of the next pass, before it waits for anything.
  QMetaObject::invokeMethod(
      this,
      [this] {
        flushPosted_ = false;
        if (!writeNotifier_.isEnabled()) Flush();
      },
      Qt::QueuedConnection);
}

bool WorkstationSocket::Queue(const QByteArray& bytes) {
  if (!IsOpen() || finishedOutput_ || bytes.isEmpty()) return false;
  output_.push_back(bytes);
  outputBytes_ += bytes.size();
  return true;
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
    if (count == 0 && outputBytes_ > 0) {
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

bool WorkstationSocket::SendWaiting() {
  while (IsOpen() && outputBytes_ > 0) {
    iovec parts[kRecordsPerSend];
    const std::size_t count = std::min(kRecordsPerSend, output_.size() - outputFirst_);
    for (std::size_t i = 0; i < count; ++i) {
      const QByteArray& record = output_[outputFirst_ + i];
      const qsizetype skip = i == 0 ? outputSent_ : 0;
      parts[i] = {const_cast<char*>(record.constData() + skip), std::size_t(record.size() - skip)};
    }
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = count;
    ssize_t sent = ::sendmsg(descriptor_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && WouldBlock(errno)) return false;
    if (sent <= 0) {
      SetGone();
      return false;
    }
    outputBytes_ -= sent;
    while (sent > 0) {
      const qsizetype left = output_[outputFirst_].size() - outputSent_;
      if (sent < left) {
        outputSent_ += sent;
        break;
      }
      sent -= left;
      output_[outputFirst_++] = QByteArray();
      outputSent_ = 0;
    }
    if (outputFirst_ == output_.size()) {
      output_.clear();  // keeps its capacity: the next pass's records need no allocation
      outputFirst_ = 0;
    } else if (outputFirst_ >= kRecordsPerSend) {
      output_.erase(output_.begin(), output_.begin() + std::ptrdiff_t(outputFirst_));
      outputFirst_ = 0;
    }
  }
  return IsOpen();
}

void WorkstationSocket::Flush() {
  if (!SendWaiting()) {
    if (IsOpen()) writeNotifier_.setEnabled(true);
    return;
  }
  writeNotifier_.setEnabled(false);
  if (!lingering_ || finishedOutput_) return;
  if (peerEnded_) {
    EndLinger();
    return;
  }
  finishedOutput_ = true;
  ::shutdown(descriptor_, SHUT_WR);
}

void WorkstationSocket::SendUnsentPass() {
  // Output behind a refusal was never going to be sent before the close, as before.
  if (flushPosted_ && !writeNotifier_.isEnabled()) SendWaiting();
}

void WorkstationSocket::SetGone() {
  if (gone_) return;
  gone_ = true;
  output_.clear();
  outputFirst_ = 0;
  outputSent_ = 0;
  outputBytes_ = 0;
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
  SendUnsentPass();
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
