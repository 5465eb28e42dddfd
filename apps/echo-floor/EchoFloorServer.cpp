#include "EchoFloorServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vistrand::floor {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

bool Watch(int epoll, int descriptor, std::uint32_t events, int operation = EPOLL_CTL_ADD) {
  epoll_event event{};
  event.events = events;
  event.data.fd = descriptor;
  return epoll_ctl(epoll, operation, descriptor, &event) == 0;
}

}  // namespace

EchoFloorServer::~EchoFloorServer() {
  for (const auto& [descriptor, connection] : connections_) ::close(descriptor);
  if (listener_ >= 0) ::close(listener_);
  if (epoll_ >= 0) ::close(epoll_);
}

bool EchoFloorServer::Listen(const std::string& address, std::uint16_t port, std::string& error) {
  sockaddr_in socketAddress{};
  socketAddress.sin_family = AF_INET;
  socketAddress.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr) != 1) {
    error = "not an IPv4 address: " + address;
    return false;
  }
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  socklen_t length = sizeof socketAddress;
  if (listener_ < 0 ||
      bind(listener_, reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress) != 0 ||
      listen(listener_, SOMAXCONN) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&socketAddress), &length) != 0) {
    error = "cannot listen on " + address + ":" + std::to_string(port) + ", " + std::strerror(errno);
    return false;
  }
  port_ = ntohs(socketAddress.sin_port);
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_ < 0 || !Watch(epoll_, listener_, EPOLLIN)) {
    error = std::string("cannot watch the listener, ") + std::strerror(errno);
    return false;
  }
  return true;
}

void EchoFloorServer::Run(int stopDescriptor, int inputDescriptor) {
  if (!Watch(epoll_, stopDescriptor, EPOLLIN)) return;
  if (inputDescriptor >= 0 && !Watch(epoll_, inputDescriptor, EPOLLIN)) return;
  epoll_event events[256];
  for (;;) {
    const int ready = epoll_wait(epoll_, events, 256, -1);
    if (ready < 0 && errno != EINTR) return;
    for (int i = 0; i < ready; ++i) {
      const int descriptor = events[i].data.fd;
      if (descriptor == stopDescriptor) return;
      if (descriptor == inputDescriptor) {
        char discarded[512];
        if (::read(descriptor, discarded, sizeof discarded) <= 0) return;
        continue;
      }
      if (descriptor == listener_) {
        AcceptAll();
        continue;
      }
      if (events[i].events & EPOLLOUT) {
        const auto found = connections_.find(descriptor);
        if (found != connections_.end()) Write(descriptor, found->second, {});
      }
      if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) {
        const auto found = connections_.find(descriptor);  // the write may have closed it
        if (found != connections_.end()) Read(descriptor, found->second);
      }
    }
  }
}

void EchoFloorServer::AcceptAll() {
  for (;;) {
    const int descriptor = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (descriptor < 0) return;
    const int on = 1;
    setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (!Watch(epoll_, descriptor, EPOLLIN)) {
      ::close(descriptor);
      continue;
    }
    connections_.emplace(descriptor, Connection{});
  }
}

void EchoFloorServer::Read(int descriptor, Connection& connection) {
  char bytes[kReadChunk];
  const ssize_t count = ::recv(descriptor, bytes, sizeof bytes, 0);
  if (count < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (count <= 0) {
    Close(descriptor);
    return;
  }
  replies_.clear();
  const bool whole =
      connection.scanner.Feed(std::string_view(bytes, std::size_t(count)), [&](std::string_view record) {
        replies_ += RecordScanner::kStart;
        replies_ += RecordCode(record);
        replies_ += RecordScanner::kSeparator;
        replies_ += "OK";
        replies_ += RecordScanner::kEnd;
      });
  if (!whole) {
    Close(descriptor);
    return;
  }
  if (!replies_.empty()) Write(descriptor, connection, replies_);
}

void EchoFloorServer::Write(int descriptor, Connection& connection, const std::string& bytes) {
  // Output waiting from before goes first; new replies are only appended behind it.
  if (!connection.unsent.empty()) {
    connection.unsent += bytes;
  } else {
    const ssize_t sent = ::send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno != EAGAIN) {
      Close(descriptor);
      return;
    }
    if (sent == ssize_t(bytes.size())) return;
    connection.unsent.assign(bytes, sent < 0 ? 0 : std::size_t(sent));
    Watch(epoll_, descriptor, EPOLLIN | EPOLLOUT, EPOLL_CTL_MOD);
    return;
  }
  const ssize_t sent = ::send(descriptor, connection.unsent.data(), connection.unsent.size(), MSG_NOSIGNAL);
  if (sent < 0 && errno != EAGAIN) {
    Close(descriptor);
    return;
  }
  if (sent > 0) connection.unsent.erase(0, std::size_t(sent));
  if (connection.unsent.empty()) Watch(epoll_, descriptor, EPOLLIN, EPOLL_CTL_MOD);
}

void EchoFloorServer::Close(int descriptor) {
  epoll_ctl(epoll_, EPOLL_CTL_DEL, descriptor, nullptr);
  ::close(descriptor);
  connections_.erase(descriptor);
}

}  // namespace vistrand::floor
