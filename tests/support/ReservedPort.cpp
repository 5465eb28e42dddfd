/*
 * Binds a loopback TCP socket to port 0, so the kernel picks a free port, and keeps the socket
 * open to hold it. ReservePortAbove repeats this until a port is high enough.
 */
#include "support/ReservedPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace vistrand::test {

ReservedPort::ReservedPort() : descriptor_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  if (descriptor_ < 0) return;
  const int reusable = 1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::setsockopt(descriptor_, SOL_SOCKET, SO_REUSEADDR, &reusable, sizeof reusable) != 0 ||
      ::bind(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return;
  // Set only once every call has succeeded, so a failure at any step leaves port() at 0.
  port_ = ntohs(address.sin_port);
}

ReservedPort::~ReservedPort() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::unique_ptr<ReservedPort> ReservePortAbove(quint16 minimum) {
  // The rejected ports stay held until the end, so each try gets another one.
  std::vector<std::unique_ptr<ReservedPort>> tried;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = std::make_unique<ReservedPort>();
    if (candidate->port() > minimum) return candidate;
    // Port 0 exceeds no minimum, so a failed reservation ends up here and stops the search instead
    // of counting as a low port.
    if (candidate->port() == 0) return nullptr;
    tried.push_back(std::move(candidate));
  }
  return nullptr;
}

}  // namespace vistrand::test
