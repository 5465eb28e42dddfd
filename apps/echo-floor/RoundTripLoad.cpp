#include "RoundTripLoad.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace vistrand::floor {
namespace {

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

RoundTripLoad::~RoundTripLoad() { Close(); }

bool RoundTripLoad::Connect(const std::string& address, std::uint16_t port, int clients, std::string& error) {
  Close();
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &server.sin_addr) != 1) {
    error = "not an IPv4 address: " + address;
    return false;
  }
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  for (int i = 0; i < clients; ++i) {
    Client client;
    client.descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client.descriptor < 0 ||
        connect(client.descriptor, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
      error = "cannot connect to " + address + ":" + std::to_string(port) + ", " + std::strerror(errno);
      if (client.descriptor >= 0) ::close(client.descriptor);
      Close();
      return false;
    }
    fcntl(client.descriptor, F_SETFL, O_NONBLOCK);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u32 = std::uint32_t(i);
    epoll_ctl(epoll_, EPOLL_CTL_ADD, client.descriptor, &event);
    clients_.push_back(std::move(client));
  }
  return true;
}

RoundTripFigures RoundTripLoad::Run(const std::string& command, int commandsPerClient, int timeoutMs) {
  RoundTripFigures figures;
  const std::string record = RecordScanner::kStart + command + RecordScanner::kEnd;
  const std::string_view code = RecordCode(record);
  std::int64_t waiting = std::int64_t(commandsPerClient) * std::int64_t(clients_.size());
  figures.latenciesUs.reserve(std::size_t(waiting));
  const auto send = [&](Client& client) {
    --client.left;
    client.sentAtNs = NowNs();
    return ::send(client.descriptor, record.data(), record.size(), MSG_NOSIGNAL) == ssize_t(record.size());
  };
  const std::int64_t startNs = NowNs();
  const std::int64_t deadlineNs = startNs + std::int64_t(timeoutMs) * 1000000;
  for (Client& client : clients_) {
    client.left = commandsPerClient;
    if (commandsPerClient > 0 && !send(client)) {
      figures.error = std::string("cannot send, ") + std::strerror(errno);
      return figures;
    }
  }
  epoll_event events[256];
  char bytes[64 * 1024];
  while (waiting > 0) {
    const int left = int(std::max<std::int64_t>(0, (deadlineNs - NowNs()) / 1000000));
    const int ready = epoll_wait(epoll_, events, 256, left);
    if (ready == 0) {
      figures.error = std::to_string(waiting) + " replies missing after " + std::to_string(timeoutMs) + " ms";
      return figures;
    }
    for (int i = 0; i < ready; ++i) {
      Client& client = clients_[events[i].data.u32];
      const ssize_t count = ::recv(client.descriptor, bytes, sizeof bytes, 0);
      if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (count <= 0) {
        figures.error = "the server closed a connection";
        return figures;
      }
      bool sendFailed = false;
      const bool whole =
          client.scanner.Feed(std::string_view(bytes, std::size_t(count)), [&](std::string_view reply) {
            if (RecordCode(reply) != code) {
              ++figures.otherRecords;
              return;
            }
            figures.latenciesUs.push_back(double(NowNs() - client.sentAtNs) / 1e3);
            --waiting;
            if (client.left > 0 && !send(client)) sendFailed = true;
          });
      if (!whole || sendFailed) {
        figures.error = whole ? "cannot send" : "a record from the server is too long";
        return figures;
      }
    }
  }
  figures.seconds = double(NowNs() - startNs) / 1e9;
  figures.complete = true;
  return figures;
}

void RoundTripLoad::Close() {
  for (Client& client : clients_) ::close(client.descriptor);
  clients_.clear();
  if (epoll_ >= 0) ::close(epoll_);
  epoll_ = -1;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  const auto at = values.begin() + std::ptrdiff_t(fraction * double(values.size() - 1));
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

}  // namespace vistrand::floor
